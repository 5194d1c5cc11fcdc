#pragma once
// Where a navigation of the window's page may go. The page lives at app://velkora/ and never
// browses: its own addresses load in the window, web and mail links go to the system's handler
// only when the user clicked them, and everything else is refused.
#include <string_view>

// The origin the window serves the page from.
inline constexpr const char* origineFereastra = "app://velkora/";

enum class Navigare { InFereastra, InSistem, Refuzata };

// Whether the navigation opens a new window (target="_blank", window.open) or replaces the page.
enum class FelNavigare { AceeasiPagina, FereastraNoua };
// Whether the navigation comes from the user's own click or key (a script alone does not count).
enum class Gest { AlUtilizatorului, FaraGest };

Navigare decideNavigarea(std::string_view uri, FelNavigare fel, Gest gest);
