/*
 * Declares the function that takes one finished trace line by value.
 */
#pragma once

#include <string>

namespace zelui::detail {
void Trace(std::string line);
}
