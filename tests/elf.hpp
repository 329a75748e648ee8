// Reads what the suite needs of an ELF executable, of either class and byte order.
#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace elf {

// What a loader looks at before it runs an executable.
struct Identity {
	unsigned elf_class = 0;  // ELFCLASS32 or ELFCLASS64
	unsigned data = 0;       // ELFDATA2LSB or ELFDATA2MSB
	unsigned osabi = 0;
	unsigned abiversion = 0;
	unsigned machine = 0;
	std::uint32_t flags = 0;  // e_flags
};

struct File {
	Identity identity;
	unsigned phentsize = 0, phnum = 0;
	bool interpreter = false;  // a PT_INTERP segment
	std::string interpreter_path;
	bool dynamic = false;  // a PT_DYNAMIC segment
	std::set<std::string> needed;
	std::set<std::string> imports;  // undefined dynamic symbols
};

// Throws std::runtime_error for a file that is not ELF or is cut short.
File read(const std::string &path);

} // namespace elf
