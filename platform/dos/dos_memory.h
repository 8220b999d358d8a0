// DOS memory blocks, counted in 16-byte paragraphs, from the conventional-memory arena of
// the emulated PC. Models allocate and free only; no resize and no memory control blocks.
#pragma once
#include <cstdint>

constexpr uint16_t dos_error_insufficient_memory = 8;
constexpr uint16_t dos_error_invalid_block = 9;

// 0 and the block's segment, or a DOS error code with `segment` unchanged.
uint16_t alloc_paragraphs(uint16_t paragraphs, uint16_t& segment);
uint16_t free_paragraphs(uint16_t segment);

// Empties the arena and gives it `free_bytes` of room.
void dos_memory_reset(uint32_t free_bytes);
