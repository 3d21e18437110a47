// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace testing_support {

// How many times the heap was asked for memory while `work` ran. A test
// program that links this support counts every allocation it makes, so
// that code which must allocate nothing once built can be held to it.
int AllocationsDuring(const std::function<void()>& work);

}  // namespace testing_support
