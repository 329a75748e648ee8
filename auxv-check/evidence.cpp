// What the process knows of itself without the vector, gathered once before any check.
#include "evidence.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifndef PR_GET_AUXV
#define PR_GET_AUXV 0x41555856  // Linux 6.4's linux/prctl.h
#endif

// The linker's own symbol for this executable's mapped ELF header.
extern "C" const ElfW(Ehdr) __ehdr_start __attribute__((visibility("hidden")));

Self self;

const Entry *find(unsigned long type)
{
	for (size_t i = 0; i < self.entries; i++)
		if (self.auxv[i].type == type)
			return &self.auxv[i];
	return nullptr;
}

namespace {

// Enough for the maps of a small static program many times over.
constexpr size_t maps_max = 1 << 16;

void find_stack()
{
	const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return;
	static char maps[maps_max];
	size_t len = 0;
	for (ssize_t n; len < sizeof maps - 1 && (n = read(fd, maps + len, sizeof maps - 1 - len)) > 0;)
		len += static_cast<size_t>(n);
	close(fd);
	maps[len] = '\0';
	// The C library keeps the kernel's argv[0], which lies on the initial
	// stack; main's argv may lie elsewhere, as a test's start-up library lays it.
	const Addr at = reinterpret_cast<Addr>(program_invocation_name);
	for (char *line = maps; *line != '\0';) {
		// Not sscanf: glibc's measures the whole rest of the buffer at every call.
		char *end;
		const unsigned long lo = strtoul(line, &end, 16);
		const unsigned long hi = *end == '-' ? strtoul(end + 1, &end, 16) : 0;
		if (lo <= at && at < hi) {
			self.stack_lo = lo;
			self.stack_hi = hi;
			return;
		}
		char *const next = strchr(line, '\n');
		if (next == nullptr)
			break;
		line = next + 1;
	}
}

// The smallest power of two that mprotect accepts as a start address.
unsigned long page_granule()
{
	// Larger than any page Linux has in a vector (256 KiB, powerpc's largest).
	const size_t span = 1 << 20;
	void *const region = mmap(nullptr, 2 * span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
	if (region == MAP_FAILED)
		return 0;
	const Addr base = (reinterpret_cast<Addr>(region) + span - 1) / span * span;
	unsigned long granule = 0;
	for (unsigned long q = 256; q < span; q <<= 1)
		if (mprotect(reinterpret_cast<void *>(base + q), q, PROT_READ) == 0) {
			granule = q;
			break;
		}
	munmap(region, 2 * span);
	return granule;
}

int note_loader(dl_phdr_info *info, size_t, void *)
{
	if (info->dlpi_name == nullptr || strcmp(info->dlpi_name, self.interp) != 0)
		return 0;
	Addr lowest = ~Addr{0};
	for (unsigned i = 0; i < info->dlpi_phnum; i++)
		if (info->dlpi_phdr[i].p_type == PT_LOAD && info->dlpi_phdr[i].p_vaddr < lowest)
			lowest = info->dlpi_phdr[i].p_vaddr;
	self.loader = info->dlpi_addr + (lowest == ~Addr{0} ? 0 : lowest);
	self.loader_known = true;
	return 1;
}

void read_kernel_copy()
{
	static unsigned long words[2 * kernel_copy_max];
	size_t bytes = 0;
	// /proc first: an emulator that does not know PR_GET_AUXV passes it to
	// the host kernel, which answers with the emulator's own vector.
	const int fd = open("/proc/self/auxv", O_RDONLY | O_CLOEXEC);
	if (fd >= 0) {
		for (ssize_t n; bytes < sizeof words && (n = read(fd, reinterpret_cast<char *>(words) + bytes,
		                                                  sizeof words - bytes)) > 0;)
			bytes += static_cast<size_t>(n);
		close(fd);
		self.kernel_source = "/proc/self/auxv";
	} else {
		const long n = prctl(PR_GET_AUXV, words, sizeof words, 0, 0);
		if (n <= 0)
			return;
		bytes = static_cast<size_t>(n) < sizeof words ? static_cast<size_t>(n) : sizeof words;
		self.kernel_source = "prctl(PR_GET_AUXV)";
	}
	for (size_t i = 0; 2 * i + 1 < bytes / sizeof *words && words[2 * i] != 0 && i < kernel_copy_max; i++) {
		self.kernel[i] = {words[2 * i], words[2 * i + 1]};
		self.kernel_entries = i + 1;
	}
}

// Whether the kernel's AT_PHDR was the interpreter's own program headers.
bool interpreter_ran()
{
	if (!self.loader_known)
		return false;
	Ehdr eh;
	if (fetch(&eh, self.loader, sizeof eh) != sizeof eh || memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0)
		return false;
	for (size_t i = 0; i < self.kernel_entries; i++)
		if (self.kernel[i].type == AT_PHDR)
			return self.kernel[i].value == self.loader + eh.e_phoff;
	return false;
}

// The vector, found as print-auxv finds it, so that both read the same one.
const Entry *find_vector(int argc, char **argv)
{
	// The environment from argv: main may be handed the C library's copy.
	char **p = argv + argc + 1;
	while (*p != nullptr)
		p++;
	// A secure run's removed variables leave nulls before the vector, which
	// Linux never begins with AT_NULL; none lies past the strings above.
	const Addr end = reinterpret_cast<Addr>(p);
	Addr strings = 0;
	for (char **s = argv; s != p; s++) {
		const Addr at = reinterpret_cast<Addr>(*s);
		if (at > end && (strings == 0 || at < strings))
			strings = at;
	}
#ifdef __hppa__
	strings = ~Addr{0};  // the stack grows up: the strings lie below
#endif
	while (p[1] == nullptr && reinterpret_cast<Addr>(p + 2) < strings)
		p++;
	return reinterpret_cast<const Entry *>(p + 1);
}

} // namespace

void gather(int argc, char **argv)
{
	self.argv = argv;
	self.auxv = find_vector(argc, argv);
	while (self.auxv[self.entries].type != 0)
		self.entries++;

	self.ehdr = &__ehdr_start;
	const Ehdr &eh = *self.ehdr;
	self.arch = arch_of(eh.e_machine, eh.e_ident[EI_CLASS] == ELFCLASS64 ? 8u : 4u);
	self.phdr = reinterpret_cast<const Phdr *>(reinterpret_cast<const char *>(&eh) + eh.e_phoff);
	for (unsigned i = 0; i < eh.e_phnum; i++)
		if (self.phdr[i].p_type == PT_LOAD && self.phdr[i].p_offset == 0) {
			self.bias = reinterpret_cast<Addr>(&eh) - self.phdr[i].p_vaddr;
			break;
		}
	for (unsigned i = 0; i < eh.e_phnum; i++)
		if (self.phdr[i].p_type == PT_INTERP)
			self.interp = reinterpret_cast<const char *>(self.bias + self.phdr[i].p_vaddr);
	if (self.interp != nullptr)
		dl_iterate_phdr(note_loader, nullptr);

	open_reader();
	find_stack();
	self.granule = page_granule();
	read_kernel_copy();
	self.interp_ran = interpreter_ran();

	// Raw system calls: the C library's answers could be cached.
#ifdef SYS_getuid32
	self.uid = syscall(SYS_getuid32);
	self.euid = syscall(SYS_geteuid32);
	self.gid = syscall(SYS_getgid32);
	self.egid = syscall(SYS_getegid32);
#else
	self.uid = syscall(SYS_getuid);
	self.euid = syscall(SYS_geteuid);
	self.gid = syscall(SYS_getgid);
	self.egid = syscall(SYS_getegid);
#endif
}
