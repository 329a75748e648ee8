// auxv-check's vDSO parser on any bytes, as a wrong vector's AT_SYSINFO_EHDR
// may show it: it says why they are no vDSO, or finds entries inside them,
// and reads nothing outside them.
#include "../../auxv-check/vdso.hpp"

#include <elf.h>
#include <link.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Where the image is taken to be mapped: an address of this word size.
constexpr Addr mapped = 0x7ff0'0000;

// An address found in the image lies within it.
bool inside(Addr found, size_t size)
{
	return found == 0 || (found >= mapped && found - mapped < size);
}

// A version name is the empty string or a string ending within the image.
bool string_inside(const char *s, const uint8_t *image, size_t size)
{
	if (s == nullptr || *s == '\0')
		return true;
	const auto *const p = reinterpret_cast<const uint8_t *>(s);
	return p >= image && p < image + size && memchr(p, '\0', image + size - p) != nullptr;
}

void check(const Vdso &v, const uint8_t *image, size_t size)
{
	if (v.why != nullptr) {
		if (v.gettime != 0 || v.vsyscall != 0 || v.gettime_version != nullptr)
			abort();
		return;
	}
	if (!inside(v.gettime, size) || !inside(v.vsyscall, size) || !string_inside(v.gettime_version, image, size))
		abort();
	if (v.gettime == 0 && v.gettime_version != nullptr)
		abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	// auxv-check copies no more than this.
	if (size > vdso_max)
		size = vdso_max;
	// The image's own machine, so that every path past that test is open to
	// any architecture's image, and both hash word sizes for each: a
	// big-endian seed read here has no machine that uses 8-byte words.
	uint16_t machine = 0;
	if (size >= offsetof(ElfW(Ehdr), e_machine) + sizeof machine)
		memcpy(&machine, data + offsetof(ElfW(Ehdr), e_machine), sizeof machine);
	static const char *const gettimes[] = {"__vdso_clock_gettime", "__kernel_clock_gettime"};
	static const unsigned widths[] = {4, 8};
	for (const char *gettime : gettimes) {
		for (unsigned width : widths) {
			const VdsoWanted want = {
				.machine = machine, .gettime = gettime, .syscall = "__kernel_vsyscall", .hash_entry = width};
			check(parse_vdso(data, size, mapped, want), data, size);
		}
	}
	return 0;
}
