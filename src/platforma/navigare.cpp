/*
 * Sorts a navigation by its address prefix, its kind and the user's gesture.
 */
#include "platforma/navigare.h"

namespace {

bool incepeCu(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

Navigare decideNavigarea(std::string_view uri, FelNavigare fel, Gest gest) {
  if (fel == FelNavigare::AceeasiPagina && incepeCu(uri, origineFereastra))
    return Navigare::InFereastra;
  if (gest != Gest::AlUtilizatorului) return Navigare::Refuzata;
  if (incepeCu(uri, "http://") || incepeCu(uri, "https://") || incepeCu(uri, "mailto:"))
    return Navigare::InSistem;
  return Navigare::Refuzata;
}
