#pragma once
// Office Open XML readers: spreadsheets, word-processing documents and presentations as text.
#include <string>

// The document's content as text for the model, or a message saying why it cannot be read.
std::string CitesteOffice(const std::string& cale);
