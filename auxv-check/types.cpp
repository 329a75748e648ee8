// The entry types, written by scripts/entry-types from tools/auxvtypes.py: edit that.
#include "types.hpp"

namespace {

// Constant data with one lookup over it: `type_of` takes an entry's number, walks `types` and
// hands back a pointer to the matching row. A row carries its display name, whether its value
// suits hexadecimal, what its absence means and, for some types, a pointer to one of the release
// lists. Those lists come first because the rows take their addresses. Nothing here changes at run
// time, so a returned pointer stays good until the process ends. A row keeps no length for its
// list, so the closing `{}`, whose `arch` is null, is the only mark of where it stops.
const Since since_AT_HWCAP2[] = {{"i386", 6, 1}, {"x86_64", 6, 1}, {"aarch64", 6, 1}, {"arm", 6, 1}, {"ppc64", 6, 1}, {"powerpc", 6, 1}, {}};
// The `.absent` text of both rseq rows names 6.3 as well, so a changed release here has to change
// there too.
const Since since_AT_RSEQ_FEATURE_SIZE[] = {{"i386", 6, 3}, {"x86_64", 6, 3}, {"aarch64", 6, 3}, {"arm", 6, 3}, {"s390x", 6, 3}, {"ppc64", 6, 3}, {"powerpc", 6, 3}, {"riscv64", 6, 3}, {"mips", 6, 3}, {"mips64", 6, 3}, {}};
const Since since_AT_RSEQ_ALIGN[] = {{"i386", 6, 3}, {"x86_64", 6, 3}, {"aarch64", 6, 3}, {"arm", 6, 3}, {"s390x", 6, 3}, {"ppc64", 6, 3}, {"powerpc", 6, 3}, {"riscv64", 6, 3}, {"mips", 6, 3}, {"mips64", 6, 3}, {}};
// An architecture left out, such as x86_64 here, is simply not promised the entry; it does not
// mean that Linux never hands it there.
const Since since_AT_SYSINFO_EHDR[] = {{"s390x", 6, 1}, {"mips", 6, 1}, {"mips64", 6, 1}, {"ppc64", 6, 1}, {"powerpc", 6, 1}, {}};
// This list and the seven after it hold riscv64 alone, one list for each size and geometry type.
const Since since_AT_L1I_CACHESIZE[] = {{"riscv64", 6, 1}, {}};
const Since since_AT_L1I_CACHEGEOMETRY[] = {{"riscv64", 6, 1}, {}};
const Since since_AT_L1D_CACHESIZE[] = {{"riscv64", 6, 1}, {}};
const Since since_AT_L1D_CACHEGEOMETRY[] = {{"riscv64", 6, 1}, {}};
const Since since_AT_L2_CACHESIZE[] = {{"riscv64", 6, 1}, {}};
const Since since_AT_L2_CACHEGEOMETRY[] = {{"riscv64", 6, 1}, {}};
const Since since_AT_L3_CACHESIZE[] = {{"riscv64", 6, 1}, {}};
const Since since_AT_L3_CACHEGEOMETRY[] = {{"riscv64", 6, 1}, {}};
// The release differs by architecture here, which is why it is kept in lists and not as one number
// in `Type`. Major and minor are separate integers: 5.14 is later than 5.4, though as a decimal it
// would be smaller.
const Since since_AT_MINSIGSTKSZ[] = {{"x86_64", 5, 14}, {"i386", 5, 14}, {"aarch64", 4, 18}, {"ppc64", 6, 1}, {"powerpc", 6, 1}, {}};

} // namespace

// Designated initializers must follow the order of the members in `Type`; those left out keep
// their defaults: not hex, no absence text, no list. A row with `.absent` but no `.since`, such as
// AT_BASE, may lack its entry on any release.
const Type types[] = {
	{.number = AT_NULL, .name = "AT_NULL"},
	{.number = AT_IGNORE, .name = "AT_IGNORE"},
	{.number = AT_EXECFD, .name = "AT_EXECFD"},
	{.number = AT_PHDR, .name = "AT_PHDR", .hex = true},
	{.number = AT_PHENT, .name = "AT_PHENT"},
	{.number = AT_PHNUM, .name = "AT_PHNUM"},
	{.number = AT_PAGESZ, .name = "AT_PAGESZ"},
	{.number = AT_BASE, .name = "AT_BASE", .hex = true, .absent = "a static executable needs none"},
	{.number = AT_FLAGS, .name = "AT_FLAGS"},
	{.number = AT_ENTRY, .name = "AT_ENTRY", .hex = true},
	{.number = AT_NOTELF, .name = "AT_NOTELF"},
	{.number = AT_UID, .name = "AT_UID"},
	{.number = AT_EUID, .name = "AT_EUID"},
	{.number = AT_GID, .name = "AT_GID"},
	{.number = AT_EGID, .name = "AT_EGID"},
	{.number = AT_PLATFORM, .name = "AT_PLATFORM", .hex = true, .absent = "no platform string"},
	{.number = AT_HWCAP, .name = "AT_HWCAP", .hex = true},
	{.number = AT_CLKTCK, .name = "AT_CLKTCK"},
	{.number = AT_FPUCW, .name = "AT_FPUCW"},
	{.number = AT_DCACHEBSIZE, .name = "AT_DCACHEBSIZE"},
	{.number = AT_ICACHEBSIZE, .name = "AT_ICACHEBSIZE"},
	{.number = AT_UCACHEBSIZE, .name = "AT_UCACHEBSIZE"},
	{.number = AT_IGNOREPPC, .name = "AT_IGNOREPPC"},
	{.number = AT_SECURE, .name = "AT_SECURE"},
	{.number = AT_BASE_PLATFORM, .name = "AT_BASE_PLATFORM", .hex = true, .absent = "no platform string"},
	{.number = AT_RANDOM, .name = "AT_RANDOM", .hex = true},
	{.number = AT_HWCAP2, .name = "AT_HWCAP2", .hex = true, .absent = "no second capability word: none of its features", .since = since_AT_HWCAP2},
	{.number = AT_RSEQ_FEATURE_SIZE, .name = "AT_RSEQ_FEATURE_SIZE", .absent = "Linux hands it since 6.3: without it the original 32-byte rseq area is assumed", .since = since_AT_RSEQ_FEATURE_SIZE},
	{.number = AT_RSEQ_ALIGN, .name = "AT_RSEQ_ALIGN", .absent = "Linux hands it since 6.3: without it the original 32-byte rseq area is assumed", .since = since_AT_RSEQ_ALIGN},
	{.number = AT_HWCAP3, .name = "AT_HWCAP3", .hex = true},
	{.number = AT_HWCAP4, .name = "AT_HWCAP4", .hex = true},
	{.number = AT_EXECFN, .name = "AT_EXECFN", .hex = true},
	{.number = AT_SYSINFO, .name = "AT_SYSINFO", .hex = true, .absent = "no vDSO entry for system calls: the C library uses int $0x80"},
	{.number = AT_SYSINFO_EHDR, .name = "AT_SYSINFO_EHDR", .hex = true, .absent = "no vDSO: every time call is a system call", .since = since_AT_SYSINFO_EHDR},
	{.number = AT_L1I_CACHESHAPE, .name = "AT_L1I_CACHESHAPE"},
	{.number = AT_L1D_CACHESHAPE, .name = "AT_L1D_CACHESHAPE"},
	{.number = AT_L2_CACHESHAPE, .name = "AT_L2_CACHESHAPE"},
	{.number = AT_L3_CACHESHAPE, .name = "AT_L3_CACHESHAPE"},
	{.number = AT_L1I_CACHESIZE, .name = "AT_L1I_CACHESIZE", .absent = "no cache description", .since = since_AT_L1I_CACHESIZE},
	{.number = AT_L1I_CACHEGEOMETRY, .name = "AT_L1I_CACHEGEOMETRY", .absent = "no cache description", .since = since_AT_L1I_CACHEGEOMETRY},
	{.number = AT_L1D_CACHESIZE, .name = "AT_L1D_CACHESIZE", .absent = "no cache description", .since = since_AT_L1D_CACHESIZE},
	{.number = AT_L1D_CACHEGEOMETRY, .name = "AT_L1D_CACHEGEOMETRY", .absent = "no cache description", .since = since_AT_L1D_CACHEGEOMETRY},
	{.number = AT_L2_CACHESIZE, .name = "AT_L2_CACHESIZE", .absent = "no cache description", .since = since_AT_L2_CACHESIZE},
	{.number = AT_L2_CACHEGEOMETRY, .name = "AT_L2_CACHEGEOMETRY", .absent = "no cache description", .since = since_AT_L2_CACHEGEOMETRY},
	{.number = AT_L3_CACHESIZE, .name = "AT_L3_CACHESIZE", .absent = "no cache description", .since = since_AT_L3_CACHESIZE},
	{.number = AT_L3_CACHEGEOMETRY, .name = "AT_L3_CACHEGEOMETRY", .absent = "no cache description", .since = since_AT_L3_CACHEGEOMETRY},
	{.number = AT_ADI_BLKSZ, .name = "AT_ADI_BLKSZ"},
	{.number = AT_ADI_NBITS, .name = "AT_ADI_NBITS"},
	{.number = AT_ADI_UEONADI, .name = "AT_ADI_UEONADI"},
	{.number = AT_MINSIGSTKSZ, .name = "AT_MINSIGSTKSZ", .absent = "programs fall back to the constant MINSIGSTKSZ, which a large signal frame outgrows", .since = since_AT_MINSIGSTKSZ},
};

const Type *type_of(unsigned long number)
{
	// The number is compared, not used as an index, because the numbering has gaps: 38 and 39 have
	// no row, so AT_MINSIGSTKSZ, number 51, sits at index 49.
	for (const Type &t : types)
		if (t.number == number)
			return &t;
	// Numbers come from the vector and may be anything, so callers must expect null, as for 38.
	// The end entry's 0 does have a row.
	return nullptr;
}
