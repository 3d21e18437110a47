// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/counted_allocations.h"

#include <cstdlib>
#include <new>

namespace {

bool counting = false;
int allocations = 0;

}  // namespace

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace testing_support {

int AllocationsDuring(const std::function<void()>& work) {
  const int before = allocations;
  counting = true;
  work();
  counting = false;
  return allocations - before;
}

}  // namespace testing_support
