// Seed archives the harness builds itself: small, each with the features mutations should reach
// (folders, stored and deflated data, data descriptors, extended timestamps, ZIP64 and unknown
// extra blocks, comments, GBK names). Pure.
#pragma once

#include <string>
#include <vector>

namespace fuzz {

std::vector<std::string> BuiltSeeds();

}  // namespace fuzz
