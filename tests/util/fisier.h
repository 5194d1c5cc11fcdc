#pragma once
// Whole files read and written by the tests, byte for byte.
#include <filesystem>
#include <string>

// The bytes of the file; "" when it cannot be read.
std::string citesteTot(const std::filesystem::path& cale);
// Replaces the file with `continut`, creating the folders above it first.
void scrieTot(const std::filesystem::path& cale, const std::string& continut);
