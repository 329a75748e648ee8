// The vDSO parser: the symbols auxv-check looks for, from a copy of the image.
#include "vdso.hpp"

#include <elf.h>
#include <link.h>

#include <cstdint>
#include <cstring>

namespace {

using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);
using Dyn = ElfW(Dyn);
using Sym = ElfW(Sym);
using Verdef = ElfW(Verdef);
using Verdaux = ElfW(Verdaux);

// Offsets are 64 bits wide on every target, so no sum of 32-bit fields wraps.
constexpr uint64_t outside = ~uint64_t{0};

struct Image {
	const unsigned char *bytes;
	uint64_t size;
	uint64_t first;  // the link-time address of bytes[0]

	// The offset of a link-time address, or `outside`.
	uint64_t off(uint64_t addr) const { return addr >= first ? addr - first : outside; }

	bool holds(uint64_t at, uint64_t n) const { return at <= size && n <= size - at; }

	// Every field is read through here: inside the image, at any alignment.
	template <typename T> bool get(uint64_t at, T &to) const
	{
		if (!holds(at, sizeof to))
			return false;
		memcpy(&to, bytes + at, sizeof to);
		return true;
	}

	// A hash table word, 4 or 8 bytes wide.
	bool word(uint64_t at, unsigned width, uint64_t &to) const
	{
		if (width == 8)
			return get(at, to);
		uint32_t w;
		if (!get(at, w))
			return false;
		to = w;
		return true;
	}

	// A NUL-terminated string at `at` within `limit` bytes of the table at `table`.
	const char *string(uint64_t table, uint64_t limit, uint64_t at) const
	{
		if (at >= limit || !holds(table, limit))
			return "";
		const void *const nul = memchr(bytes + table + at, '\0', limit - at);
		return nul != nullptr ? reinterpret_cast<const char *>(bytes + table + at) : "";
	}
};

Vdso failed(const char *why)
{
	Vdso v;
	v.why = why;
	return v;
}

// How many symbols the GNU hash table at `at` covers: one past the last
// symbol of the longest chain, or 0; `outside` when it is broken.
uint64_t gnu_symbols(const Image &im, uint64_t at)
{
	uint32_t nbuckets = 0, base = 0, bloom = 0;
	if (!im.get(at, nbuckets) || !im.get(at + 4, base) || !im.get(at + 8, bloom))
		return outside;
	const uint64_t buckets = at + 16 + uint64_t{bloom} * sizeof(Addr);
	if (!im.holds(buckets, uint64_t{nbuckets} * 4))
		return outside;
	uint32_t last = 0;
	for (uint32_t i = 0; i < nbuckets; i++) {
		uint32_t b = 0;
		im.get(buckets + uint64_t{i} * 4, b);
		if (b > last)
			last = b;
	}
	if (last < base)
		return 0;
	const uint64_t chains = buckets + uint64_t{nbuckets} * 4;
	for (uint64_t i = last;; i++) {
		uint32_t link = 0;
		if (!im.get(chains + (i - base) * 4, link) || (link & 1))
			return i + 1;
	}
}

} // namespace

Vdso parse_vdso(const unsigned char *bytes, size_t size, Addr at, const VdsoWanted &want)
{
	const Image whole{bytes, size, 0};
	Ehdr eh;
	if (!whole.get(0, eh))
		return failed("unreadable");
	if (memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0)
		return failed("no ELF header there");
	if (eh.e_ident[EI_CLASS] != (sizeof(Addr) == 8 ? ELFCLASS64 : ELFCLASS32) || eh.e_machine != want.machine)
		return failed("an ELF image of another class or machine");
	if (eh.e_phentsize != sizeof(Phdr) || !whole.holds(eh.e_phoff, uint64_t{eh.e_phnum} * sizeof(Phdr)))
		return failed("unreadable program headers");
	uint64_t first = outside, end = 0;
	Phdr dynamic = {};
	for (unsigned i = 0; i < eh.e_phnum; i++) {
		Phdr p = {};
		whole.get(eh.e_phoff + uint64_t{i} * sizeof p, p);
		if (p.p_type == PT_LOAD) {
			// A segment ending past the last address is mapped by no one; on
			// 64-bit targets its end would wrap.
			if (p.p_memsz > ~ElfW(Addr){0} - p.p_vaddr)
				return failed("no loadable dynamic image");
			if (p.p_vaddr < first)
				first = p.p_vaddr;
			if (uint64_t{p.p_vaddr} + p.p_memsz > end)
				end = uint64_t{p.p_vaddr} + p.p_memsz;
		} else if (p.p_type == PT_DYNAMIC) {
			dynamic = p;
		}
	}
	if (first == outside || dynamic.p_type != PT_DYNAMIC || end - first > vdso_max)
		return failed("no loadable dynamic image");
	if (end - first > size)
		return failed("unreadable image");
	const Image im{bytes, end - first, first};
	const uint64_t dyn = im.off(dynamic.p_vaddr);
	if (!im.holds(dyn, dynamic.p_memsz))
		return failed("its dynamic section lies outside it");
	uint64_t symtab = 0, strtab = 0, strsz = 0, hash = 0, gnu_hash = 0, versym = 0, verdef = 0;
	for (uint64_t i = 0; i < dynamic.p_memsz / sizeof(Dyn); i++) {
		Dyn d = {};
		im.get(dyn + i * sizeof d, d);
		if (d.d_tag == DT_NULL)
			break;
		switch (d.d_tag) {
		case DT_SYMTAB: symtab = d.d_un.d_ptr; break;
		case DT_STRTAB: strtab = d.d_un.d_ptr; break;
		case DT_STRSZ: strsz = d.d_un.d_val; break;
		case DT_HASH: hash = d.d_un.d_ptr; break;
		case DT_GNU_HASH: gnu_hash = d.d_un.d_ptr; break;
		case DT_VERSYM: versym = d.d_un.d_ptr; break;
		case DT_VERDEF: verdef = d.d_un.d_ptr; break;
		}
	}
	const uint64_t syms = im.off(symtab), strs = im.off(strtab);
	if (!im.holds(syms, sizeof(Sym)) || !im.holds(strs, strsz))
		return failed("no symbol table");
	// DT_HASH is nbucket, nchain, ...: nchain is the number of symbols.
	uint64_t nsyms = 0;
	if (hash != 0 && im.holds(im.off(hash), 2 * want.hash_entry)) {
		im.word(im.off(hash) + want.hash_entry, want.hash_entry, nsyms);
	} else if (gnu_hash != 0 && im.holds(im.off(gnu_hash), 16)) {
		nsyms = gnu_symbols(im, im.off(gnu_hash));
		if (nsyms == outside)
			return failed("a broken hash table");
	}
	if (nsyms > im.size / sizeof(Sym) || !im.holds(syms, nsyms * sizeof(Sym)))
		return failed("a symbol table outside it");
	// The version name of symbol i, from the version definitions.
	const auto version_of = [&](uint64_t i) -> const char * {
		// A table below the image has no offset: `outside` plus i * 2 would wrap into it.
		const uint64_t versyms = im.off(versym);
		uint16_t index;
		if (versym == 0 || verdef == 0 || !im.holds(versyms, (i + 1) * 2) || !im.get(versyms + i * 2, index))
			return nullptr;
		index &= 0x7fff;  // the hidden bit
		Verdef vd;
		for (uint64_t v = im.off(verdef); im.get(v, vd); v += vd.vd_next) {
			Verdaux aux;
			if (vd.vd_ndx == index && im.get(v + vd.vd_aux, aux))
				return im.string(strs, strsz, aux.vda_name);
			if (vd.vd_next == 0)
				break;
		}
		return nullptr;
	};
	Vdso v;
	for (uint64_t i = 1; i < nsyms; i++) {
		Sym s = {};
		im.get(syms + i * sizeof s, s);
		const uint64_t value = im.off(s.st_value);
		if (s.st_shndx == SHN_UNDEF || !im.holds(value, 1))
			continue;
		// Its offset in the image, mapped at `at`: no sum wraps, whatever the link address.
		const Addr found = at + static_cast<Addr>(value);
		const char *const name = im.string(strs, strsz, s.st_name);
		if (want.gettime != nullptr && strcmp(name, want.gettime) == 0) {
			v.gettime = found;
			v.gettime_version = version_of(i);
		} else if (want.syscall != nullptr && strcmp(name, want.syscall) == 0) {
			v.vsyscall = found;
		}
	}
	return v;
}
