#pragma once
// Shared between the files of the knowledge-base area only.
#include <string_view>
#include <vector>

// taieText's fragments as views into `text`, so that a large file is not held twice. Every view
// but the last covers whole lines with their "\n"; the last one lacks its final "\n", which the
// caller appends (and then drops the fragment when it is only white space).
std::vector<std::string_view> taieInVederi(std::string_view text);
