#include "platform/securememory.h"

#include <cstdlib>
#include <cstring>

// Placeholder until the secret-memory layer lands.
namespace platform {
void* allocateSecretMemory(std::size_t size) { return std::calloc(1, size); }
void freeSecretMemory(void* block, std::size_t size) { if (block) { std::memset(block, 0, size); std::free(block); } }
bool protectMemory(void*, std::size_t) { return true; }
bool unprotectMemory(void*, std::size_t) { return true; }
} // namespace platform
