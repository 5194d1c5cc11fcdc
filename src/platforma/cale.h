#pragma once
// Lexical path handling shared by every area: cleaning, the elements, joining, the parent folder
// and home-folder expansion. Nothing here touches the file system.
#include <string>
#include <string_view>
#include <vector>

// Cleans a path lexically: repeated "/" collapse, "." elements go, ".." removes the element
// before it (at the root it stays at the root; a relative path keeps leading ".."), no trailing
// "/" except for the root itself, and an empty result becomes ".".
std::string curataCale(std::string_view cale);

// The elements of a path in order, without the empty ones and "." ("/a//./b/" -> "a", "b");
// ".." is kept as it stands. Views into `cale`.
std::vector<std::string_view> elementeCale(std::string_view cale);

// Joins the non-empty parts with "/" and cleans the result; "" when both parts are empty.
std::string unesteCai(std::string_view a, std::string_view b);

// The path without its last element, cleaned ("/a/b" -> "/a", "b" -> ".", "/" -> "/").
std::string dosarParinte(std::string_view cale);

// True when the cleaned path `cale` is `dosar` itself or lies below it, compared by whole path
// elements ("/a/b" holds "/a/b/c" but not "/a/bc"). Both arguments must already be cleaned.
bool esteInDosar(std::string_view cale, std::string_view dosar);

// The current user's home folder ($HOME, else the password database); "" when unknown.
std::string dosarAcasa();

// A leading "~" becomes the home folder and the path is cleaned ("~" -> home, "~/a" and "~a" ->
// home/a); any other path, the empty one included, is returned unchanged.
std::string extinde(std::string_view cale);
