/*
 * Loads a whole ELF file into memory and picks out its identity, program headers, needed libraries
 * and undefined dynamic symbols. Each multi-byte field goes through a bounds-checked reader that
 * knows the file's byte order, and small lambdas choose its offset and size by the file's class,
 * so one path serves all four layouts. The identification bytes must be checked first, because
 * class and byte order decide how everything after them is read. Program headers tell of the
 * interpreter and the dynamic segment, while section headers lead to the names.
 */
#include "elf.hpp"

#include <elf.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace elf {

namespace {

class Bytes {
public:
	Bytes(std::string bytes, bool big) : bytes_(std::move(bytes)), big_(big) {}

	std::uint64_t field(std::uint64_t at, unsigned size) const
	{
		// Written as a subtraction because at + size could wrap for a huge offset. In a 100-byte
		// file, 4 bytes at 98 fail since only 2 are left.
		if (at > bytes_.size() || size > bytes_.size() - at)
			throw std::runtime_error("ELF file cut short");
		std::uint64_t v = 0;
		for (unsigned i = 0; i < size; i++)
			v = v << 8 | static_cast<unsigned char>(bytes_[at + (big_ ? i : size - 1 - i)]);
		return v;
	}
	// A NUL-terminated string at `at`.
	std::string string(std::uint64_t at) const
	{
		if (at >= bytes_.size())
			throw std::runtime_error("ELF string outside the file");
		const size_t end = bytes_.find('\0', at);
		if (end == std::string::npos)
			throw std::runtime_error("ELF string without its end");
		return bytes_.substr(at, end - at);
	}
	const std::string &all() const { return bytes_; }

private:
	std::string bytes_;
	bool big_;
};

} // namespace

File read(const std::string &path)
{
	// A file that can't be opened leaves the content empty, and so ends in the "not an ELF file"
	// error below.
	std::ifstream in(path, std::ios::binary);
	std::ostringstream content;
	content << in.rdbuf();
	const std::string bytes = content.str();
	// The length test also covers the direct indexing of the identification bytes further down.
	if (bytes.size() < EI_NIDENT || bytes.compare(0, SELFMAG, ELFMAG) != 0)
		throw std::runtime_error(path + ": not an ELF file");
	const bool wide = bytes[EI_CLASS] == ELFCLASS64;
	const Bytes b(bytes, bytes[EI_DATA] == ELFDATA2MSB);
	// A field's offset and size in the 32-bit and the 64-bit layout.
	const auto at = [&](std::uint64_t base, unsigned off32, unsigned off64, unsigned size32, unsigned size64) {
		return wide ? b.field(base + off64, size64) : b.field(base + off32, size32);
	};
	// For addresses, offsets and sizes, which take 4 bytes in a 32-bit file and 8 in a 64-bit one.
	const auto word = [&](std::uint64_t base, unsigned off32, unsigned off64) {
		return at(base, off32, off64, 4, 8);
	};

	File f;
	f.identity.elf_class = static_cast<unsigned char>(bytes[EI_CLASS]);
	f.identity.data = static_cast<unsigned char>(bytes[EI_DATA]);
	f.identity.osabi = static_cast<unsigned char>(bytes[EI_OSABI]);
	f.identity.abiversion = static_cast<unsigned char>(bytes[EI_ABIVERSION]);
	// The machine field lies at offset 18 in both classes, as nothing before it changes size.
	f.identity.machine = static_cast<unsigned>(b.field(18, 2));
	f.identity.flags = static_cast<std::uint32_t>(at(0, 36, 48, 4, 4));

	const std::uint64_t phoff = word(0, 28, 32);
	f.phentsize = static_cast<unsigned>(at(0, 42, 54, 2, 2));
	f.phnum = static_cast<unsigned>(at(0, 44, 56, 2, 2));
	for (unsigned i = 0; i < f.phnum; i++) {
		// The file's own entry size is the stride, and the product is taken in 64 bits.
		const std::uint64_t ph = phoff + std::uint64_t{i} * f.phentsize;
		const std::uint64_t type = b.field(ph, 4);
		if (type == PT_INTERP) {
			f.interpreter = true;
			f.interpreter_path = b.string(word(ph, 4, 8));
		}
		f.dynamic |= type == PT_DYNAMIC;
	}

	const std::uint64_t shoff = word(0, 32, 40);
	const unsigned shentsize = static_cast<unsigned>(at(0, 46, 58, 2, 2));
	const unsigned shnum = static_cast<unsigned>(at(0, 48, 60, 2, 2));
	const auto section = [&](unsigned i) { return shoff + std::uint64_t{i} * shentsize; };
	for (unsigned i = 0; i < shnum; i++) {
		const std::uint64_t sh = section(i);
		const std::uint64_t type = b.field(sh + 4, 4);
		if (type != SHT_DYNAMIC && type != SHT_DYNSYM)
			continue;
		const std::uint64_t offset = word(sh, 16, 24), size = word(sh, 20, 32);
		// The section's link field is the index of its string table, and the names below are
		// offsets into that table.
		const std::uint64_t strings = word(section(static_cast<unsigned>(at(sh, 24, 40, 4, 4))), 16, 24);
		if (type == SHT_DYNAMIC) {
			const unsigned entry = wide ? 16 : 8;
			// The table ends at DT_NULL, which may come before the section's end; the section size
			// bounds the walk if there is none.
			for (std::uint64_t d = offset; d + entry <= offset + size; d += entry) {
				const std::uint64_t tag = word(d, 0, 0);
				if (tag == DT_NULL)
					break;
				if (tag == DT_NEEDED)
					f.needed.insert(b.string(strings + word(d, 4, 8)));
			}
		} else {
			const unsigned entry = wide ? 24 : 16;
			// Starts at the second symbol: the first is the reserved null one, which is undefined
			// and would add an empty name to the imports.
			for (std::uint64_t s = offset + entry; s + entry <= offset + size; s += entry) {
				// The two classes order a symbol's fields differently, so info is at 12 in one and
				// 4 in the other. Its low four bits are the symbol type.
				const unsigned info = static_cast<unsigned>(at(s, 12, 4, 1, 1));
				const std::uint64_t shndx = at(s, 14, 6, 2, 2);
				// SPARC declares the application registers it uses; nothing is imported by that.
				if (shndx == SHN_UNDEF && (info & 0xf) != STT_SPARC_REGISTER)
					f.imports.insert(b.string(strings + b.field(s, 4)));
			}
		}
	}
	return f;
}

} // namespace elf
