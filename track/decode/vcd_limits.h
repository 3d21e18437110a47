// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

namespace track::decode {

// How much of a VCD file the reader takes before it refuses it. A recording
// may come from anywhere, so whatever it holds must be read in bounded
// memory, and refused early when it cannot be a recording: a logic analyser
// or a simulator writes short words, a handful of declarations and a header
// of a few kilobytes. Each limit is far beyond what such a file holds.

// Any word of the file: a time, a value with its identifier, a word of a
// comment. Vector values of up to 65,535 bits fit.
inline constexpr std::size_t kLongestWord = 64 * 1024;
// An identifier code, a wire's name, a scope's name.
inline constexpr std::size_t kLongestName = 1024;
// A wire's name with all the scopes around it ("top.port.D0").
inline constexpr std::size_t kLongestPath = 4096;
// Words between a declaration's keyword and its $end ($var has four or five).
inline constexpr std::size_t kMostDeclarationWords = 16;
// Wires declared.
inline constexpr std::size_t kMostVariables = 10'000;
// Bytes before the values: the declarations and the comments among them.
inline constexpr std::size_t kLongestHeader = 16 * 1024 * 1024;

}  // namespace track::decode
