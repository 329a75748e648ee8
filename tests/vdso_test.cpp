// auxv-check's vDSO parser on crafted images: both hash styles, 8-byte hash
// words, odd offsets, truncation, counts that would wrap and version tables
// outside the image.
#include "../auxv-check/vdso.hpp"

#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);
using Dyn = ElfW(Dyn);
using Sym = ElfW(Sym);
using Verdef = ElfW(Verdef);
using Verdaux = ElfW(Verdaux);

enum class Hash { Sysv, Gnu, Both };

// Where each part lies in the image, which is mapped from link-time address 0.
constexpr size_t dyn_at = 0x100, sym_at = 0x200, str_at = 0x300, hash_at = 0x400, gnu_at = 0x500;
constexpr size_t versym_at = 0x440, verdef_at = 0x448, gettime_at = 0x580, image_size = 0x600;
const char strings[] = "\0__vdso_other\0__vdso_clock_gettime\0LINUX_2.6";
constexpr size_t version_name = 35;  // "LINUX_2.6" in strings
// Where the image was linked: each address in it is this plus its offset.
constexpr ElfW(Addr) usual_link = 0x1000;

template <typename T> void put(std::vector<unsigned char> &image, size_t at, const T &value)
{
	memcpy(image.data() + at, &value, sizeof value);
}

// A vDSO with three symbols (the null one, another, clock_gettime).
std::vector<unsigned char> vdso_image(Hash hash, unsigned width, ElfW(Addr) linked = usual_link)
{
	std::vector<unsigned char> im(image_size);
	Ehdr eh = {};
	memcpy(eh.e_ident, ELFMAG, SELFMAG);
	eh.e_ident[EI_CLASS] = sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32;
	eh.e_machine = 0x1234;
	eh.e_phoff = sizeof eh;
	eh.e_phentsize = sizeof(Phdr);
	eh.e_phnum = 2;
	put(im, 0, eh);
	Phdr load = {}, dynamic = {};
	load.p_type = PT_LOAD;
	load.p_vaddr = linked;
	load.p_memsz = image_size;
	dynamic.p_type = PT_DYNAMIC;
	dynamic.p_vaddr = linked + dyn_at;
	dynamic.p_memsz = 8 * sizeof(Dyn);
	put(im, sizeof eh, load);
	put(im, sizeof eh + sizeof load, dynamic);

	std::vector<Dyn> dyn = {{DT_SYMTAB, {linked + sym_at}}, {DT_STRTAB, {linked + str_at}},
	                        {DT_STRSZ, {sizeof strings}}, {DT_VERSYM, {linked + versym_at}},
	                        {DT_VERDEF, {linked + verdef_at}}};
	if (hash != Hash::Gnu)
		dyn.push_back({DT_HASH, {linked + hash_at}});
	if (hash != Hash::Sysv)
		dyn.push_back({DT_GNU_HASH, {linked + gnu_at}});
	dyn.push_back({DT_NULL, {0}});
	for (size_t i = 0; i < dyn.size(); i++)
		put(im, dyn_at + i * sizeof(Dyn), dyn[i]);

	Sym other = {}, gettime = {};
	other.st_name = 1;
	other.st_shndx = 1;
	other.st_value = linked + gettime_at - 0x10;
	gettime.st_name = 14;
	gettime.st_shndx = 1;
	gettime.st_value = linked + gettime_at;
	put(im, sym_at + sizeof(Sym), other);
	put(im, sym_at + 2 * sizeof(Sym), gettime);
	memcpy(im.data() + str_at, strings, sizeof strings);

	// Both symbols of version 2, defined once.
	const std::uint16_t versyms[] = {0, 2, 2};
	put(im, versym_at, versyms);
	Verdef def = {};
	def.vd_version = VER_DEF_CURRENT;
	def.vd_ndx = 2;
	def.vd_cnt = 1;
	def.vd_aux = sizeof def;
	Verdaux aux = {};
	aux.vda_name = version_name;
	put(im, verdef_at, def);
	put(im, verdef_at + sizeof def, aux);

	// nbucket 1, nchain 3, the bucket, the three chains, in words of `width` bytes.
	const std::uint64_t words[] = {1, 3, 2, 0, 0, 1};
	for (size_t i = 0; i < 6; i++) {
		if (width == 8)
			put(im, hash_at + 8 * i, words[i]);
		else
			put(im, hash_at + 4 * i, static_cast<std::uint32_t>(words[i]));
	}
	// nbuckets 1, symoffset 1, bloom size 1, shift 0, the bloom word, the
	// bucket (symbol 1) and the chain of symbols 1 and 2, the last one odd.
	const std::uint32_t gnu[] = {1, 1, 1, 0};
	for (size_t i = 0; i < 4; i++)
		put(im, gnu_at + 4 * i, gnu[i]);
	const size_t buckets = gnu_at + 16 + sizeof(ElfW(Addr));
	put(im, buckets, std::uint32_t{1});
	put(im, buckets + 4, std::uint32_t{0x10});
	put(im, buckets + 8, std::uint32_t{0x11});
	return im;
}

constexpr Addr mapped = 0x10000;

struct Crafted {
	const char *name;
	Hash hash;
	unsigned width;           // bytes in a DT_HASH word, as made and as read
	size_t offset = 0;        // where in the buffer the image starts: odd is misaligned
	size_t size = image_size; // how much of it was readable
	void (*spoil)(std::vector<unsigned char> &) = nullptr;
	const char *why = nullptr;  // null: clock_gettime is found
	const char *version = "LINUX_2.6";  // its version, when it is found
	ElfW(Addr) linked = usual_link;
};

void wrapping_buckets(std::vector<unsigned char> &im)
{
	put(im, gnu_at, std::uint32_t{0x40000000});  // times 4 is 2^32
}

void wrapping_bloom(std::vector<unsigned char> &im)
{
	put(im, gnu_at + 8, std::uint32_t{0x80000000});  // times the word size wraps
}

void endless_chain(std::vector<unsigned char> &im)
{
	put(im, gnu_at + 16 + sizeof(ElfW(Addr)) + 8, std::uint32_t{0x10});  // no end bit
}

void huge_nchain(std::vector<unsigned char> &im)
{
	put(im, hash_at + 4, std::uint32_t{0xffffffff});
}

void phnum_past_the_end(std::vector<unsigned char> &im)
{
	put(im, offsetof(Ehdr, e_phnum), static_cast<ElfW(Half)>(0xffff));
}

// The version of each symbol indexes the definitions: none for an index
// that none has.
void undefined_version(std::vector<unsigned char> &im)
{
	put(im, versym_at + 2 * 2, std::uint16_t{7});
}

// DT_VERSYM below the image's first address: its offset is no offset, and
// whatever an offset wrapped from it would reach names a version too.
void versions_below_the_image(std::vector<unsigned char> &im)
{
	constexpr size_t versym_entry = dyn_at + 3 * sizeof(Dyn);
	put(im, versym_entry, Dyn{DT_VERSYM, {usual_link - 0x100}});
	std::uint16_t wrapped;
	memcpy(&wrapped, im.data() + 2 * 2 - 1, sizeof wrapped);
	put(im, verdef_at + offsetof(Verdef, vd_ndx), static_cast<std::uint16_t>(wrapped & 0x7fff));
}

// A chain without its end bit is counted to the image's end: symbol 1 and
// one more for each word left, which fit in the image or not.
constexpr size_t chain_words = (image_size - (gnu_at + 16 + sizeof(ElfW(Addr)) + 4)) / 4;
const char *const chain_to_the_end =
	sym_at + (1 + chain_words) * sizeof(Sym) > image_size ? "a symbol table outside it" : nullptr;

const Crafted crafted[] = {
	{"SysvHash", Hash::Sysv, 4},
	{"SysvHashOfEightByteWords", Hash::Sysv, 8},
	{"GnuHash", Hash::Gnu, 4},
	{"BothHashes", Hash::Both, 4},
	{"BothHashesOfEightByteWords", Hash::Both, 8},
	{"AtAnOddOffset", Hash::Gnu, 4, 1},
	{"SysvAtAnOddOffset", Hash::Sysv, 8, 3},
	{"Truncated", Hash::Gnu, 4, 0, image_size - 1, nullptr, "unreadable image"},
	{"TruncatedInItsHeader", Hash::Gnu, 4, 0, 10, nullptr, "unreadable"},
	{"TruncatedInItsProgramHeaders", Hash::Gnu, 4, 0, sizeof(Ehdr) + 4, nullptr, "unreadable program headers"},
	{"BucketsThatWouldWrap", Hash::Gnu, 4, 0, image_size, wrapping_buckets, "a broken hash table"},
	{"BloomThatWouldWrap", Hash::Gnu, 4, 0, image_size, wrapping_bloom, "a broken hash table"},
	{"ChainWithoutItsEnd", Hash::Gnu, 4, 0, image_size, endless_chain, chain_to_the_end},
	{"SymbolCountPastTheImage", Hash::Sysv, 4, 0, image_size, huge_nchain, "a symbol table outside it"},
	{"ProgramHeadersPastTheImage", Hash::Sysv, 4, 0, image_size, phnum_past_the_end,
	 "unreadable program headers"},
	{"VersionThatNoneDefines", Hash::Gnu, 4, 0, image_size, undefined_version, nullptr, nullptr},
	{"VersionsBelowTheImage", Hash::Gnu, 4, 0, image_size, versions_below_the_image, nullptr, nullptr},
	// Its segment would end past the last address: no process maps that.
	{"SegmentPastTheLastAddress", Hash::Both, 4, 0, image_size, nullptr, "no loadable dynamic image", nullptr,
	 ~ElfW(Addr){0} - (image_size - 0x10) + 1},
};

class VdsoParser : public ::testing::TestWithParam<Crafted> {};

TEST_P(VdsoParser, FindsClockGettimeOrSaysWhyNot)
{
	const Crafted &c = GetParam();
	std::vector<unsigned char> im = vdso_image(c.hash, c.width, c.linked);
	if (c.spoil != nullptr)
		c.spoil(im);
	// Exactly as much as was readable, so that a read past it is a sanitizer's fault.
	std::vector<unsigned char> buffer(c.offset + c.size);
	memcpy(buffer.data() + c.offset, im.data(), c.size);
	// machine, gettime, syscall, hash_entry
	const VdsoWanted want = {0x1234, "__vdso_clock_gettime", "__vdso_other", c.width};
	const Vdso v = parse_vdso(buffer.data() + c.offset, c.size, mapped, want);
	if (c.why != nullptr) {
		EXPECT_STREQ(v.why, c.why);
		EXPECT_EQ(v.gettime, 0u);
		return;
	}
	EXPECT_EQ(v.why, nullptr) << v.why;
	EXPECT_EQ(v.gettime, mapped + gettime_at);
	EXPECT_EQ(v.vsyscall, mapped + gettime_at - 0x10);
	EXPECT_STREQ(v.gettime_version, c.version);
}

INSTANTIATE_TEST_SUITE_P(Images, VdsoParser, ::testing::ValuesIn(crafted),
	[](const auto &info) { return std::string(info.param.name); });

// An image of another machine, or no ELF image at all, is no vDSO.
TEST(VdsoParserRefuses, AnotherMachineAndNoElf)
{
	std::vector<unsigned char> im = vdso_image(Hash::Gnu, 4);
	VdsoWanted want = {0x4321, "__vdso_clock_gettime", nullptr};
	EXPECT_STREQ(parse_vdso(im.data(), im.size(), mapped, want).why, "an ELF image of another class or machine");
	im[1] = 'X';
	want.machine = 0x1234;
	EXPECT_STREQ(parse_vdso(im.data(), im.size(), mapped, want).why, "no ELF header there");
}

} // namespace
