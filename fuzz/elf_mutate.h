#ifndef FUZZ_ELF_MUTATE_H
#define FUZZ_ELF_MUTATE_H

// Seeded corruptions of a module file: fields of its headers and tables (ELF header, program and
// section headers, dynamic entries, dynamic symbols, relocations, hash tables) set to telling
// values, bytes outside its code changed, the file cut short. A module's code is left alone: a
// module whose code is wrong runs wrong code on the board too.

#include <cstdint>
#include <string>
#include <vector>

#include "rng.h"

namespace fuzz
{

// Corrupts the image in place; returns a line per corruption ("phdr[3].p_filesz = 0x0").
std::vector<std::string> corrupt_module(std::vector<std::uint8_t> &image, Rng &rng);

} // namespace fuzz

#endif
