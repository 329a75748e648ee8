// auxv-check: say which entries of this process's auxiliary vector are wrong, and why.
#include "arches.hpp"
#include "cpu.hpp"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

// The linker's own symbol for this executable's mapped ELF header.
extern "C" const ElfW(Ehdr) __ehdr_start __attribute__((visibility("hidden")));

namespace {

using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);
using Dyn = ElfW(Dyn);
using Sym = ElfW(Sym);
using Addr = uintptr_t;

// The trailing underscore keeps these names apart from the AT_* macros of <elf.h>, which the
// preprocessor would otherwise replace by their numbers inside the enum.
enum : unsigned long {
	AT_IGNORE_ = 1, AT_EXECFD_ = 2, AT_PHDR_ = 3, AT_PHENT_ = 4, AT_PHNUM_ = 5, AT_PAGESZ_ = 6, AT_BASE_ = 7,
	AT_ENTRY_ = 9, AT_PLATFORM_ = 15, AT_HWCAP_ = 16, AT_IGNOREPPC_ = 22, AT_BASE_PLATFORM_ = 24,
	AT_RANDOM_ = 25, AT_HWCAP2_ = 26, AT_EXECFN_ = 31, AT_SYSINFO_ = 32, AT_SYSINFO_EHDR_ = 33,
	AT_MINSIGSTKSZ_ = 51,
};

// As auxv-names gives them: linux/auxvec.h and every asm/auxvec.h.
const char *const names[] = {
	"AT_NULL", "AT_IGNORE", "AT_EXECFD", "AT_PHDR", "AT_PHENT", "AT_PHNUM", "AT_PAGESZ",
	"AT_BASE", "AT_FLAGS", "AT_ENTRY", "AT_NOTELF", "AT_UID", "AT_EUID", "AT_GID", "AT_EGID",
	"AT_PLATFORM", "AT_HWCAP", "AT_CLKTCK", "AT_FPUCW", "AT_DCACHEBSIZE", "AT_ICACHEBSIZE",
	"AT_UCACHEBSIZE", "AT_IGNOREPPC", "AT_SECURE", "AT_BASE_PLATFORM", "AT_RANDOM", "AT_HWCAP2",
	"AT_RSEQ_FEATURE_SIZE", "AT_RSEQ_ALIGN", "AT_HWCAP3", "AT_HWCAP4", "AT_EXECFN", "AT_SYSINFO",
	"AT_SYSINFO_EHDR", "AT_L1I_CACHESHAPE", "AT_L1D_CACHESHAPE", "AT_L2_CACHESHAPE",
	"AT_L3_CACHESHAPE", nullptr, nullptr, "AT_L1I_CACHESIZE", "AT_L1I_CACHEGEOMETRY",
	"AT_L1D_CACHESIZE", "AT_L1D_CACHEGEOMETRY", "AT_L2_CACHESIZE", "AT_L2_CACHEGEOMETRY",
	"AT_L3_CACHESIZE", "AT_L3_CACHEGEOMETRY", "AT_ADI_BLKSZ", "AT_ADI_NBITS", "AT_ADI_UEONADI",
	"AT_MINSIGSTKSZ"};
// A type is its own index into names: AT_MINSIGSTKSZ sits at 51, so ntypes is 52. Types 38 and 39
// are null holes, so a lookup by an arbitrary type has to test both type < ntypes and the pointer.
constexpr unsigned long ntypes = sizeof names / sizeof *names;

// Addresses and bit masks read better in hex.
bool hex(unsigned long type)
{
	switch (type) {
	case 3: case 7: case 9: case 15: case 16: case 24: case 25: case 26: case 29: case 30:
	case 31: case 32: case 33:
		return true;
	}
	// Types not listed above, unknown ones among them, are printed in decimal: value_text picks
	// its format by this answer.
	return false;
}

// Two machine words, the layout of the vector in memory: find_vector casts the stack to this type,
// and read_kernel_copy fills it from consecutive pairs of words.
struct Entry {
	unsigned long type, value;
};

// One line of the report: a mark and what was found, clause by clause.
struct Line {
	// ' ' for a line that holds, '?' for one that cannot be told, '!' for a wrong one; emit counts
	// by it.
	char mark = ' ';
	char text[1024] = "";
	size_t len = 0;
};

// Shared by hold, wrong and untold. A check may call them several times for one entry: the clauses
// pile up in text, so a line marked '!' can also carry clauses that hold. len stays below sizeof
// text, which leaves vsnprintf at least one byte.
void vsay(Line &line, char mark, const char *format, va_list ap)
{
	// '!' outranks '?', which outranks a line that holds.
	if (mark == '!' || (mark == '?' && line.mark == ' '))
		line.mark = mark;
	// Three bytes are copied, the NUL included, while len grows by two, so the next clause
	// overwrites that NUL. With len at 1021 the copy ends on the last byte, 1023; at 1022 the
	// separator is dropped.
	if (line.len > 0 && line.len + 2 < sizeof line.text) {
		memcpy(line.text + line.len, "; ", 3);
		line.len += 2;
	}
	const int n = vsnprintf(line.text + line.len, sizeof line.text - line.len, format, ap);
	// vsnprintf returns the length the whole clause needed, not what fitted: with len at 1000 and
	// a clause of 50, the sum 1050 is cut back to 1023, where the terminating NUL lies.
	if (n > 0)
		line.len = line.len + static_cast<size_t>(n) < sizeof line.text ? line.len + n : sizeof line.text - 1;
}

// Adds a clause without lowering a mark already set, so it may follow wrong or untold on the same
// line. The attribute has the compiler check the arguments, from parameter 3 on, against the
// format in parameter 2.
__attribute__((format(printf, 2, 3))) void hold(Line &line, const char *format, ...)
{
	va_list ap;
	va_start(ap, format);
	vsay(line, ' ', format, ap);
	va_end(ap);
}

// Marks the line '!', which emit counts as wrong and main turns into exit status 1.
__attribute__((format(printf, 2, 3))) void wrong(Line &line, const char *format, ...)
{
	va_list ap;
	va_start(ap, format);
	vsay(line, '!', format, ap);
	va_end(ap);
}

// For evidence that is lacking or ambiguous: '?' is counted apart and leaves the exit status
// alone.
__attribute__((format(printf, 2, 3))) void untold(Line &line, const char *format, ...)
{
	va_list ap;
	va_start(ap, format);
	vsay(line, '?', format, ap);
	va_end(ap);
}

// Memory a pointer in the vector leads to is copied through a pipe: the
// kernel, or an emulator, answers EFAULT where a plain read would crash.
int probe[2] = {-1, -1};

// Returns how many bytes arrived; fewer than size means that the rest could not be read, or that
// there is no pipe. Each chunk is read back before the next is written, so the pipe holds at most
// 4096 bytes and the write does not wait for room.
size_t fetch(void *to, Addr from, size_t size)
{
	size_t done = 0;
	while (done < size && probe[1] >= 0) {
		const Addr at = from + done;
		// A chunk stops at a 4096-byte boundary, so that readable bytes before an unmapped page
		// still arrive. For from = 0x1ffa and size = 16 the chunks are 6 bytes, then 10 from
		// 0x2000.
		size_t chunk = 4096 - at % 4096;
		if (chunk > size - done)
			chunk = size - done;
		const ssize_t n = write(probe[1], reinterpret_cast<const void *>(at), chunk);
		if (n <= 0)
			break;
		// read may return less than was written. The pipe has to be drained here, or the leftover
		// would be taken for the start of the next fetch.
		for (ssize_t got = 0; got < n;) {
			const ssize_t r = read(probe[0], static_cast<char *>(to) + done + got, static_cast<size_t>(n - got));
			if (r <= 0)
				return done;
			got += r;
		}
		done += static_cast<size_t>(n);
		// The kernel took only part of the chunk: what follows counts as unreadable, and the bytes
		// before it are already in `done`.
		if (static_cast<size_t>(n) < chunk)
			break;
	}
	return done;
}

// A NUL-terminated string at `from`: its length, or -1 when it is
// unreadable before its NUL, -2 when it runs past `size`.
long fetch_string(char *to, Addr from, size_t size)
{
	size_t done = 0;
	while (done < size) {
		// Asking page by page finds a string that ends just before an unmapped page, though size
		// reaches far beyond it.
		size_t chunk = 4096 - (from + done) % 4096;
		if (chunk > size - done)
			chunk = size - done;
		const size_t got = fetch(to + done, from + done, chunk);
		// The NUL is looked for before the short count is judged, since the bytes that did arrive
		// may already hold the whole string.
		if (const void *nul = memchr(to + done, '\0', got))
			return static_cast<const char *>(nul) - to;
		done += got;
		if (got < chunk)
			return -1;
	}
	// The buffer is full without a NUL; its last byte is given up so that `to` is still a
	// terminated string. This needs size to be at least 1.
	to[size - 1] = '\0';
	return -2;
}

// Runs `probe_fn` with SIGSEGV, SIGBUS and SIGILL caught; false if one came.
sigjmp_buf trap;

// Jumps back into guarded, whose sigsetjmp then returns sig. Returning from the handler instead
// would run the faulting instruction again.
void trapped(int sig)
{
	siglongjmp(trap, sig);
}

// Returns 0 when fn came back by itself, else the number of the signal that cut it short. There is
// one global trap, so calls must not nest, and fn should hold nothing that needs releasing, since
// the jump skips the rest of it.
int guarded(void (*fn)(void *), void *arg)
{
	struct sigaction catcher = {}, old[3];
	catcher.sa_handler = trapped;
	sigemptyset(&catcher.sa_mask);
	const int sigs[3] = {SIGSEGV, SIGBUS, SIGILL};
	for (int i = 0; i < 3; i++)
		sigaction(sigs[i], &catcher, &old[i]);
	// The 1 saves the signal mask. A signal is blocked while its handler runs, and siglongjmp
	// leaves that handler for good: without the saved mask it would stay blocked, and the next
	// fault of the kind would kill the process.
	const int sig = sigsetjmp(trap, 1);
	if (sig == 0)
		fn(arg);
	// Both ways out pass here, so the handlers that were installed before are back whether or not
	// fn faulted.
	for (int i = 0; i < 3; i++)
		sigaction(sigs[i], &old[i], nullptr);
	return sig;
}

// What the process knows of itself without the vector.
struct Self {
	// Null when no row fits this machine and class; the checks that need the table then answer
	// untold.
	const Arch *arch = nullptr;
	const Entry *auxv = nullptr;
	size_t entries = 0;
	char **argv = nullptr;

	// Comes from the linker's symbol and not from AT_PHDR, so that the vector is judged by
	// something other than itself.
	const Ehdr *ehdr = &__ehdr_start;
	const Phdr *phdr = nullptr;
	// Difference between where the executable runs and its link-time addresses: add it to a
	// p_vaddr or to e_entry.
	Addr bias = 0;
	const char *interp = nullptr;  // PT_INTERP: null for a static executable
	Addr loader = 0;               // where the C library says it loaded the interpreter
	bool loader_known = false;

	// Both stay 0 when the mapping was not found; on_stack and say_stack take stack_hi == 0 as
	// unknown.
	Addr stack_lo = 0, stack_hi = 0;  // the mapping that holds argv
	// 0 when page_granule could not measure it.
	unsigned long granule = 0;        // the page size mprotect enforces

	long uid = -1, euid = -1, gid = -1, egid = -1;

	// The terminating AT_NULL is not stored or counted, just as `entries` leaves it out, so the
	// two counts can be compared.
	Entry kernel[128];
	size_t kernel_entries = 0;
	const char *kernel_source = nullptr;  // null: no copy to be had
	// The kernel loaded the interpreter as the program ("ld.so PROG"), which
	// then rewrote the entries that describe the program.
	bool interp_ran = false;
};

// Filled by gather before the first check runs; the checks read it and do not change it.
Self self;

// Returns the first entry of this type, or null; main reports later ones of the same type as
// duplicates.
const Entry *find(unsigned long type)
{
	for (size_t i = 0; i < self.entries; i++)
		if (self.auxv[i].type == type)
			return &self.auxv[i];
	return nullptr;
}

bool on_stack(Addr p, size_t size)
{
	// Comparing size with what is left above p avoids computing p + size, which could wrap for a
	// wild pointer near the top of the address space.
	return self.stack_hi != 0 && p >= self.stack_lo && p <= self.stack_hi && size <= self.stack_hi - p;
}

// Adds nothing when the range lies on the stack, so the caller still has to say what holds.
void say_stack(Line &line, Addr p, size_t size)
{
	if (self.stack_hi == 0)
		untold(line, "where the initial stack lies is unknown (no /proc/self/maps)");
	else if (!on_stack(p, size))
		wrong(line, "not on the initial stack (%#lx-%#lx)", static_cast<unsigned long>(self.stack_lo),
		      static_cast<unsigned long>(self.stack_hi));
}

// Writes the names of the set bits into buf and returns it: 0x5 with hw_x86 gives "fpu de", and
// bit 10, unnamed there, gives "bit10". A null table names the bits by number. The table must have
// an element for each bit of an unsigned long, which 64 suffices for.
const char *bits(unsigned long mask, const char *const *table, char *buf, size_t size)
{
	size_t len = 0;
	buf[0] = '\0';
	for (unsigned b = 0; b < 8 * sizeof mask; b++) {
		if (!(mask >> b & 1))
			continue;
		int n;
		if (table != nullptr && table[b] != nullptr)
			n = snprintf(buf + len, size - len, "%s%s", len ? " " : "", table[b]);
		else
			n = snprintf(buf + len, size - len, "%sbit%u", len ? " " : "", b);
		// The name did not fit whole; snprintf has terminated what did, so the list ends here, cut
		// short.
		if (n < 0 || static_cast<size_t>(n) >= size - len)
			break;
		len += static_cast<size_t>(n);
	}
	return buf;
}

// ---- gathering, once, before any check ----

void find_stack()
{
	const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return;
	// One byte is kept for the NUL that lets strtoul and strchr run over the text. A mapping
	// listed beyond the buffer is not found, and the stack then stays unknown.
	static char maps[1 << 16];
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
		// A line starts "lo-hi " in hex. Without the dash, hi becomes 0 and the range test below
		// cannot succeed.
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
	// Twice the span is reserved so that a block of 1 MiB aligned to 1 MiB lies inside wherever
	// mmap put the region. The trials below stay within that block: the last, q = 512 KiB, ends
	// exactly at base + span.
	const size_t span = 1 << 20;
	void *const region = mmap(nullptr, 2 * span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
	if (region == MAP_FAILED)
		return 0;
	const Addr base = (reinterpret_cast<Addr>(region) + span - 1) / span * span;
	unsigned long granule = 0;
	// base is a multiple of 1 MiB, so base + q is aligned to q and to no larger power of two. With
	// 4096-byte pages, 256, 512, 1024 and 2048 are refused as misaligned and 4096 is the first
	// accepted.
	for (unsigned long q = 256; q < span; q <<= 1)
		if (mprotect(reinterpret_cast<void *>(base + q), q, PROT_READ) == 0) {
			granule = q;
			break;
		}
	munmap(region, 2 * span);
	return granule;
}

// Callback of dl_iterate_phdr: 0 goes on to the next object, 1 stops. It compares names with
// self.interp, which must therefore be set and not null before the walk.
int note_loader(dl_phdr_info *info, size_t, void *)
{
	if (info->dlpi_name == nullptr || strcmp(info->dlpi_name, self.interp) != 0)
		return 0;
	// dlpi_addr is a bias, not the start of the mapping. Adding the lowest PT_LOAD address gives
	// where the image begins, which is what AT_BASE is compared with.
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
	static unsigned long words[2 * 128];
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
		// The option is given by number, so this builds with headers that do not name it; a kernel
		// without it returns an error and kernel_source stays null.
		const long n = prctl(0x41555856 /* PR_GET_AUXV */, words, sizeof words, 0, 0);
		if (n <= 0)
			return;
		// The result can be larger than the buffer, as it tells the size of the whole vector; no
		// more than the buffer was filled.
		bytes = static_cast<size_t>(n) < sizeof words ? static_cast<size_t>(n) : sizeof words;
		self.kernel_source = "prctl(PR_GET_AUXV)";
	}
	// Stops at AT_NULL, or where a full pair of words is no longer there.
	for (size_t i = 0; 2 * i + 1 < bytes / sizeof *words && words[2 * i] != 0 && i < 128; i++) {
		self.kernel[i] = {words[2 * i], words[2 * i + 1]};
		self.kernel_entries = i + 1;
	}
}

// What the C library's loader rewrites when it is run as the program.
bool rewritten_by_interp(unsigned long type)
{
	// main accepts a difference from the kernel's copy for these four types when the interpreter
	// ran as the program; a difference in another type is still wrong.
	return type == AT_PHDR_ || type == AT_PHNUM_ || type == AT_ENTRY_ || type == AT_EXECFN_;
}

// Whether the kernel's AT_PHDR was the interpreter's own program headers.
bool interpreter_ran()
{
	// Needs the loader's address from note_loader, the kernel's copy from read_kernel_copy and the
	// pipe from gather, so it has to run after them.
	if (!self.loader_known)
		return false;
	Ehdr eh;
	if (fetch(&eh, self.loader, sizeof eh) != sizeof eh || memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0)
		return false;
	// Run directly, ld.so is the program the kernel loaded, so the kernel's AT_PHDR points at
	// ld.so's headers. In the ordinary case it points at this executable's, and the comparison
	// fails.
	for (size_t i = 0; i < self.kernel_entries; i++)
		if (self.kernel[i].type == AT_PHDR_)
			return self.kernel[i].value == self.loader + eh.e_phoff;
	return false;
}

// The vector, found as print-auxv finds it, so that both read the same one.
const Entry *find_vector(int argc, char **argv)
{
	// The environment from argv: main may be handed the C library's copy.
	char **p = argv + argc + 1;
	// The strings end in a null pointer; p stops on it, so p + 1 is the first word that could
	// belong to the vector.
	while (*p != nullptr)
		p++;
	// A secure run's removed variables leave nulls before the vector, which
	// Linux never begins with AT_NULL; none lies past the strings above.
	const Addr end = reinterpret_cast<Addr>(p);
	// Finds the lowest argument or environment string above the pointer arrays, as a limit for the
	// search below. Strings at lower addresses, and the null between argv and the environment, are
	// passed over by at > end.
	Addr strings = 0;
	for (char **s = argv; s != p; s++) {
		const Addr at = reinterpret_cast<Addr>(*s);
		if (at > end && (strings == 0 || at < strings))
			strings = at;
	}
#ifdef __hppa__
	strings = ~Addr{0};  // the stack grows up: the strings lie below
#endif
	// Steps over extra nulls: with two variables removed, p[1] and p[2] are null and the vector
	// starts at p + 3. The limit keeps p[1], and the word after it, from being read out of the
	// strings.
	while (p[1] == nullptr && reinterpret_cast<Addr>(p + 2) < strings)
		p++;
	return reinterpret_cast<const Entry *>(p + 1);
}

// Order matters: the interpreter's name comes before the walk that looks for it, the pipe before
// the first fetch, and the loader's address and the kernel's copy before interpreter_ran. The
// vector must end in an AT_NULL entry, as the count has no other bound.
void gather(int argc, char **argv)
{
	self.argv = argv;
	self.auxv = find_vector(argc, argv);
	while (self.auxv[self.entries].type != 0)
		self.entries++;

	const Ehdr &eh = *self.ehdr;
	for (const Arch &a : arch_table)
		if (a.machine == eh.e_machine && a.word == (eh.e_ident[EI_CLASS] == ELFCLASS64 ? 8u : 4u))
			self.arch = &a;
	self.phdr = reinterpret_cast<const Phdr *>(reinterpret_cast<const char *>(&eh) + eh.e_phoff);
	// The segment with file offset 0 maps the ELF header, so the header's address less that
	// segment's p_vaddr is the bias. A position-independent program has p_vaddr 0 there and its
	// bias is the load address itself; one loaded at its link address gets 0.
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

	// With no pipe both ends are set to -1, which fetch tests before it writes.
	if (pipe2(probe, O_CLOEXEC) != 0)
		probe[0] = probe[1] = -1;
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

// ---- the checks, one for each entry type ----

void check_phdr(unsigned long v, Line &line)
{
	// Both sides are run-time addresses: e_phoff counts from the mapped header, so no bias is
	// added.
	const Addr want = reinterpret_cast<Addr>(self.ehdr) + self.ehdr->e_phoff;
	if (v == want)
		hold(line, "this executable's program headers (__ehdr_start + e_phoff)");
	else
		wrong(line, "this executable's program headers are at %#lx", static_cast<unsigned long>(want));
}

void check_phent(unsigned long v, Line &line)
{
	// Compared with sizeof(Phdr) too, since the code here steps through the headers as an array of
	// that type.
	if (v == self.ehdr->e_phentsize && v == sizeof(Phdr))
		hold(line, "e_phentsize of this executable");
	else
		wrong(line, "this executable's e_phentsize is %u", self.ehdr->e_phentsize);
}

void check_phnum(unsigned long v, Line &line)
{
	if (v == self.ehdr->e_phnum)
		hold(line, "e_phnum of this executable");
	else
		wrong(line, "this executable has %u program headers", self.ehdr->e_phnum);
}

void check_entry(unsigned long v, Line &line)
{
	// e_entry is a link-time address, so the bias is added: 0x1060 in a program loaded at
	// 0x555555554000 gives 0x555555555060.
	const Addr want = self.ehdr->e_entry + self.bias;
	if (v == want)
		hold(line, "this executable's e_entry, loaded");
	else
		wrong(line, "this executable's entry point is %#lx", static_cast<unsigned long>(want));
}

void check_base(unsigned long v, Line &line)
{
	if (self.interp == nullptr) {
		if (v == 0)
			hold(line, "a static executable has no interpreter");
		else
			wrong(line, "a static executable has no interpreter to be at %#lx", v);
		return;
	}
	// A zero base is accepted only if the kernel's copy showed the interpreter running as the
	// program; the next test makes it wrong otherwise.
	if (v == 0 && self.interp_ran) {
		hold(line, "%s ran as the program: the kernel loaded no interpreter", self.interp);
		return;
	}
	if (v == 0) {
		wrong(line, "this executable names the interpreter %s", self.interp);
		return;
	}
	// The two sources are judged apart: a bad header adds its clause, and the comparison with the
	// C library's address still follows, so one line can tell both.
	Ehdr eh;
	if (fetch(&eh, v, sizeof eh) != sizeof eh)
		wrong(line, "unreadable");
	else if (memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0)
		wrong(line, "no ELF header there");
	else if (eh.e_ident[EI_CLASS] != self.ehdr->e_ident[EI_CLASS] || eh.e_machine != self.ehdr->e_machine)
		wrong(line, "an ELF header of another class or machine (%u)", eh.e_machine);
	if (!self.loader_known)
		untold(line, "the C library lists no %s", self.interp);
	else if (self.loader != v)
		wrong(line, "the C library loaded %s at %#lx", self.interp, static_cast<unsigned long>(self.loader));
	else
		hold(line, "%s, where the C library says it loaded it", self.interp);
}

// Takes the id that gather fetched by a raw system call. A negative one means the call failed,
// which leaves the entry untold.
void check_id(unsigned long v, long real, const char *call, Line &line)
{
	if (real < 0)
		untold(line, "%s failed", call);
	else if (v == static_cast<unsigned long>(real))
		hold(line, "%s agrees", call);
	else
		wrong(line, "%s is %ld", call, real);
}

void check_uid(unsigned long v, Line &line) { check_id(v, self.uid, "getuid()", line); }
void check_euid(unsigned long v, Line &line) { check_id(v, self.euid, "geteuid()", line); }
void check_gid(unsigned long v, Line &line) { check_id(v, self.gid, "getgid()", line); }
void check_egid(unsigned long v, Line &line) { check_id(v, self.egid, "getegid()", line); }

void check_secure(unsigned long v, Line &line)
{
	// Different ids call for AT_SECURE 1, but equal ids do not rule it out. Hence 0 with different
	// ids is wrong, while 1 with equal ids is merely untold.
	const bool differ = self.uid != self.euid || self.gid != self.egid;
	if (v > 1)
		wrong(line, "neither 0 nor 1");
	else if (differ && v == 0)
		wrong(line, "real and effective ids differ (uid %ld/%ld, gid %ld/%ld)", self.uid, self.euid, self.gid,
		      self.egid);
	else if (differ)
		hold(line, "real and effective ids differ");
	else if (v == 1)
		untold(line, "ids are equal: file capabilities or a security module may have asked for it");
	else
		hold(line, "real and effective ids are equal");
}

void check_pagesz(unsigned long v, Line &line)
{
	// A power of two shares no bit with the number below it: 4096 & 4095 is 0, 6000 & 5999 is not.
	// Zero would pass that test, so it is excluded first.
	if (v == 0 || (v & (v - 1)) != 0) {
		wrong(line, "not a power of two");
		return;
	}
	// A page size is itself the bit that stands for it in pages: 16384 is 1 << 14, which pg(14)
	// sets on aarch64 but not on x86_64. The measurement below is still reported after a miss
	// here.
	if (self.arch != nullptr && (v > (1ul << 30) || !(self.arch->pages & v)))
		wrong(line, "no %s kernel has %lu-byte pages", self.arch->name, v);
	if (self.granule == 0)
		untold(line, "mprotect accepted no alignment");
	else if (self.granule != v)
		wrong(line, "mprotect enforces %lu-byte pages", self.granule);
	else
		hold(line, "mprotect enforces %lu-byte pages", self.granule);
}

void check_clktck(unsigned long v, Line &line)
{
	// There is no measurement here: the value is compared with the table's constant, 100 in most
	// rows and 1024 for alpha.
	if (self.arch == nullptr)
		untold(line, "no table for this architecture");
	else if (v == self.arch->clktck)
		hold(line, "USER_HZ on %s", self.arch->name);
	else
		wrong(line, "USER_HZ on %s is %lu", self.arch->name, self.arch->clktck);
}

void check_flags(unsigned long v, Line &line)
{
	if (v == 0)
		hold(line, "no flags: run directly");
	else if (v == 1)
		untold(line, "AT_FLAGS_PRESERVE_ARGV0: run through binfmt_misc");
	else
		wrong(line, "Linux sets no flag but AT_FLAGS_PRESERVE_ARGV0 (1)");
}

void check_random(unsigned long v, Line &line)
{
	unsigned char bytes[16];
	if (fetch(bytes, v, sizeof bytes) != sizeof bytes) {
		wrong(line, "unreadable");
		return;
	}
	say_stack(line, v, sizeof bytes);
	// Two hex digits for each of 16 bytes and a final NUL need 33 bytes; 48 are there. Each
	// snprintf writes its NUL where the next pair begins.
	char shown[3 * sizeof bytes];
	unsigned zeros = 0;
	for (size_t i = 0; i < sizeof bytes; i++) {
		zeros += bytes[i] == 0;
		snprintf(shown + 2 * i, 3, "%02x", bytes[i]);
	}
	// Five or more zeros among 16 random bytes: less than one chance in 10^8.
	if (zeros >= 5)
		wrong(line, "%s: %u of 16 bytes zero", shown, zeros);
	else
		hold(line, "%s", shown);
}

// Whether the file at `path` holds this executable: the same ELF header and
// program headers as are mapped. -1: it cannot be opened to tell.
int holds_this(const char *path)
{
	const int fd = open(path, O_RDONLY | O_CLOEXEC);
	// A path that does not exist answers 0, a plain mismatch. For other failures the caller prints
	// errno, so nothing may disturb it between open and the return.
	if (fd < 0)
		return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
	Ehdr eh;
	bool same = pread(fd, &eh, sizeof eh, 0) == sizeof eh && memcmp(&eh, self.ehdr, sizeof eh) == 0;
	static Phdr ph[64];
	const size_t size = eh.e_phnum * sizeof(Phdr);
	same = same && eh.e_phnum <= 64 &&
	       pread(fd, ph, size, static_cast<off_t>(eh.e_phoff)) == static_cast<ssize_t>(size) &&
	       memcmp(ph, self.phdr, size) == 0;
	close(fd);
	return same;
}

// Copies the string at `v` into `to`, which the kernel lays on the initial
// stack; false, and said, when it cannot be read to its NUL.
bool stack_string(unsigned long v, char *to, size_t size, Line &line)
{
	// fetch_string's two failures each have their clause. On success the whole string, its NUL
	// included, must lie on the stack; being elsewhere is reported but still returns true, so the
	// caller goes on to judge the text.
	const long len = fetch_string(to, v, size);
	if (len == -1)
		wrong(line, "unreadable before its NUL");
	else if (len == -2)
		wrong(line, "no NUL in %zu bytes", size);
	else
		say_stack(line, v, static_cast<size_t>(len) + 1);
	return len >= 0;
}

void check_execfn(unsigned long v, Line &line)
{
	// Static, as 4096 bytes is much for a stack frame; its contents last until the next call.
	static char path[4096];
	if (!stack_string(v, path, sizeof path, line))
		return;
	const int holds = holds_this(path);
	if (holds < 0) {
		untold(line, "\"%s\" cannot be opened: %s", path, strerror(errno));
		return;
	}
	if (holds == 0) {
		wrong(line, "\"%s\" names no file holding this executable", path);
		return;
	}
	hold(line, "\"%s\" holds this executable", path);
	// The entry already holds at this point. This adds a doubt when argv[0] is a path, differs
	// from AT_EXECFN and is a symbolic link: the file may be the right one, yet the path handed
	// not the one that was run.
	const char *const argv0 = self.argv[0];
	struct stat st;
	if (argv0 != nullptr && strchr(argv0, '/') != nullptr && strcmp(argv0, path) != 0 &&
	    lstat(argv0, &st) == 0 && S_ISLNK(st.st_mode))
		untold(line, "argv[0] \"%s\" is a symbolic link; Linux hands the path that was run", argv0);
}

// The list ends in a null pointer; a null list contains nothing.
bool listed(const char *s, const char *const *list)
{
	for (; list != nullptr && *list != nullptr; list++)
		if (strcmp(s, *list) == 0)
			return true;
	return false;
}

void check_platform_string(unsigned long v, const char *const *legal, Line &line)
{
	char s[256];
	if (!stack_string(v, s, sizeof s, line))
		return;
	// The order of the tests tells two nulls apart: without a row `legal` is null because nothing
	// is known, with a row because Linux hands no such string there, as on riscv64.
	if (self.arch == nullptr)
		untold(line, "\"%s\"; no table for this architecture", s);
	else if (legal == nullptr)
		wrong(line, "\"%s\"; Linux hands no such string on %s", s, self.arch->name);
	else if (listed(s, legal))
		hold(line, "\"%s\"", s);
	else
		wrong(line, "\"%s\" is no %s platform", s, self.arch->name);
}

void check_platform(unsigned long v, Line &line)
{
	check_platform_string(v, self.arch != nullptr ? self.arch->platforms : nullptr, line);
}

void check_base_platform(unsigned long v, Line &line)
{
	check_platform_string(v, self.arch != nullptr ? self.arch->base_platforms : nullptr, line);
}

#if defined(__x86_64__)
// Run under guarded, since the instruction raises SIGILL where the kernel has not enabled it.
// volatile keeps the compiler from dropping the asm, whose result is not used.
void read_fsbase(void *)
{
	unsigned long base;
	__asm__ volatile("rdfsbase %0" : "=r"(base));
}

// The kernel sets HWCAP2_FSGSBASE exactly when it lets the instructions run.
bool fsgsbase_runs()
{
	return guarded(read_fsbase, nullptr) == 0;
}
#endif

// Each bit the word claims, and each the CPU has unclaimed, as the CPU tells.
void say_cpu(unsigned long type, unsigned long v, const char *const *table, Line &line)
{
	char buf[512];
	// `how` says whether there is a way to tell, how it is named in the report, and by `exact`
	// whether a feature found but not claimed is an error.
	const cpu::Method how = cpu::method(type);
	if (!how.tells) {
		untold(line, "%s: %s", v != 0 ? bits(v, table, buf, sizeof buf) : "no bits",
		       how.text != nullptr ? how.text : "no instruction here tells");
		return;
	}
	// Each bit ends in at most one place: `has` if claimed and found, `hidden` if found but not
	// claimed, `untried` if claimed and no evidence came back, a clause of its own if claimed and
	// refuted, or a group if claimed and undecided. A bit neither claimed nor found is dropped.
	unsigned long has = 0, hidden = 0, untried = 0;
	// Bits nothing could tell, grouped by why.
	struct Group {
		char why[sizeof cpu::Answer::why];
		unsigned long bits;
	} groups[8];
	size_t ngroups = 0;
	for (unsigned b = 0; b < 8 * sizeof v; b++) {
		const bool claimed = v >> b & 1;
		const cpu::Answer a = cpu::feature(type, b, claimed);
		const char *const name = table != nullptr && table[b] != nullptr ? table[b] : nullptr;
		if (a.why[0] == '\0') {
			untried |= static_cast<unsigned long>(claimed) << b;
		} else if (a.has == cpu::Has::yes) {
			(claimed ? has : hidden) |= 1ul << b;
		} else if (claimed && a.has == cpu::Has::no) {
			if (name != nullptr)
				wrong(line, "%s claimed, yet %s", name, a.why);
			else
				wrong(line, "bit%u claimed, yet %s", b, a.why);
		} else if (claimed) {
			// Looks for a group with the same reason and opens one if there is none, so that ten
			// bits undecided for one reason make one clause. Once eight reasons are in use, bits
			// with a ninth go to `untried`.
			size_t g = 0;
			while (g < ngroups && strcmp(groups[g].why, a.why) != 0)
				g++;
			if (g == ngroups && ngroups < sizeof groups / sizeof *groups) {
				memcpy(groups[g].why, a.why, sizeof a.why);
				groups[g].bits = 0;
				ngroups++;
			}
			if (g < ngroups)
				groups[g].bits |= 1ul << b;
			else
				untried |= 1ul << b;
		}
	}
	if (has != 0)
		hold(line, "the CPU has %s (%s)", bits(has, table, buf, sizeof buf), how.text);
	else if (v == 0)
		hold(line, "no bits claimed (%s)", how.text);
	// Where the method is exact, a feature found but not claimed makes the line wrong; elsewhere
	// it is a remark, as the kernel may have cause to withhold it.
	if (hidden != 0 && how.exact)
		wrong(line, "the CPU also has %s, which Linux hands here", bits(hidden, table, buf, sizeof buf));
	else if (hidden != 0)
		hold(line, "the CPU also has %s, unclaimed", bits(hidden, table, buf, sizeof buf));
	for (size_t g = 0; g < ngroups; g++)
		untold(line, "%s: %s", bits(groups[g].bits, table, buf, sizeof buf), groups[g].why);
	if (untried != 0)
		untold(line, "nothing here tries %s", bits(untried, table, buf, sizeof buf));
}

void check_hwcap(unsigned long v, Line &line)
{
	const char *const *table = self.arch != nullptr ? self.arch->hwcap : nullptr;
#if defined(__i386__) || defined(__x86_64__)
	char buf[512];
	unsigned a, b, c, d;
	// EDX of leaf 1 is the word AT_HWCAP is taken from on x86, so the two can be compared bit for
	// bit; CPUID itself may fail to offer the leaf.
	if (__get_cpuid(1, &a, &b, &c, &d) == 0) {
		untold(line, "no CPUID leaf 1");
		return;
	}
	// The kernel turns on tsc, pae, cx8, pge and sse itself on some CPUs that
	// do not report them (Xen, forcepae, Centaur, early K5, Athlon).
	const unsigned long forced = 1ul << 4 | 1ul << 6 | 1ul << 8 | 1ul << 13 | 1ul << 25;
	// `claimed` is what the vector has and CPUID lacks, `hidden` the reverse. If v has sse, bit
	// 25, and EDX does not, claimed is 0x2000000, lies within `forced`, and gives '?'; a missing
	// mmx, bit 23, gives '!'.
	const unsigned long claimed = v & ~static_cast<unsigned long>(d);
	const unsigned long hidden = d & ~v;
	if (claimed & ~forced)
		wrong(line, "CPUID.1:EDX is %#x, without %s", d, bits(claimed & ~forced, table, buf, sizeof buf));
	else if (claimed != 0)
		untold(line, "CPUID.1:EDX is %#x, without %s, which the kernel may turn on itself", d,
		       bits(claimed, table, buf, sizeof buf));
	else if (hidden != 0)
		hold(line, "within CPUID.1:EDX %#x, which also has %s", d, bits(hidden, table, buf, sizeof buf));
	else
		hold(line, "CPUID.1:EDX agrees");
#else
	if (self.arch != nullptr && self.arch->hwcap_zero && v != 0)
		wrong(line, "Linux hands 0 on %s", self.arch->name);
	else if (self.arch != nullptr && self.arch->hwcap_zero)
		hold(line, "0, as Linux hands it on %s", self.arch->name);
	else
		say_cpu(AT_HWCAP_, v, table, line);
#endif
}

void check_hwcap2(unsigned long v, Line &line)
{
	const char *const *table = self.arch != nullptr ? self.arch->hwcap2 : nullptr;
#if defined(__x86_64__)
	char buf[512];
	// 2 is bit 1, "fsgsbase" in hw2_x86. It has to agree with the trial both ways: set where the
	// instruction faults is as wrong as clear where it runs.
	const bool claimed = v & 2;
	const bool runs = fsgsbase_runs();
	if (claimed != runs)
		wrong(line, runs ? "rdfsbase runs, yet no fsgsbase" : "fsgsbase, yet rdfsbase raises SIGILL");
	else
		hold(line, "fsgsbase %s, as rdfsbase %s", claimed ? "set" : "clear", runs ? "runs" : "faults");
	// The remaining bits have no trial here, so v = 3 adds a '?' clause for ring3mwait while v = 2
	// adds none.
	if (v & ~2ul)
		untold(line, "%s", bits(v & ~2ul, table, buf, sizeof buf));
#elif defined(__i386__)
	char buf[512];
	untold(line, "%s; rdfsbase runs only in 64-bit code", v != 0 ? bits(v, table, buf, sizeof buf) : "no bits");
#else
	say_cpu(AT_HWCAP2_, v, table, line);
#endif
}

#if defined(__powerpc__)
// dcbz clears one data cache block, the size Linux hands (dcache_bsize,
// arch/powerpc/kernel/setup_64.c and setup_32.c).
void check_dcachebsize(unsigned long v, Line &line)
{
	// 0 stands for a failed measurement, which must not be compared with v.
	const size_t cleared = cpu::dcbz_block();
	if (cleared == 0)
		untold(line, "dcbz could not be measured");
	else if (cleared != v)
		wrong(line, "dcbz clears %zu bytes", cleared);
	else
		hold(line, "dcbz clears %zu bytes", cleared);
}

// COMMON_ARCH_DLINFO in arch/powerpc/include/asm/elf.h hands 0, always.
void check_ucachebsize(unsigned long v, Line &line)
{
	if (v != 0)
		wrong(line, "Linux hands 0 on %s", self.arch != nullptr ? self.arch->name : "PowerPC");
	else
		hold(line, "0, as Linux hands it");
}
#endif

#if defined(__sparc__)
// ADI's block size and tag width are read with the adi bit, from the
// machine description's "adp"; without it both are 0 (arch/sparc/kernel/adi_64.c).
void check_adi(unsigned long v, Line &line)
{
	const Entry *const hwcap = find(AT_HWCAP_);
	// 0x08000000 is bit 27, "adi" in hw_sparc. The check relies on another entry of the same
	// vector, so it tests that the two agree and not what the CPU has.
	const bool adi = hwcap != nullptr && (hwcap->value & 0x08000000);
	if (v != 0 && !adi)
		wrong(line, "not 0, yet AT_HWCAP has no adi");
	else if (v != 0)
		hold(line, "AT_HWCAP has adi");
	else if (adi)
		untold(line, "0, yet AT_HWCAP has adi: the machine description may not say");
	else
		hold(line, "0, as AT_HWCAP has no adi");
}
#endif

// How much of an alternate stack a delivered signal uses.
volatile sig_atomic_t delivered;

void on_signal(int)
{
	delivered = 1;
}

// Delivers SIGUSR1 on a freshly patterned alternate stack and returns how much of it was
// overwritten, 0 if that could not be done. The frame and the handler's own use are measured
// together.
size_t signal_frame()
{
	const size_t size = 1 << 18;
	auto *const stack = static_cast<unsigned char *>(
		mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
	if (stack == MAP_FAILED)
		return 0;
	// Bytes that no longer hold the pattern were written. One at the edge that happens to be
	// written as 0xa5 counts as untouched, so the result may fall slightly short.
	memset(stack, 0xa5, size);
	stack_t alt = {}, old = {};
	alt.ss_sp = stack;
	alt.ss_size = size;
	struct sigaction act = {}, prev;
	act.sa_handler = on_signal;
	act.sa_flags = SA_ONSTACK;
	sigemptyset(&act.sa_mask);
	size_t used = 0;
	if (sigaltstack(&alt, &old) == 0 && sigaction(SIGUSR1, &act, &prev) == 0) {
		delivered = 0;
		// raise returns after the handler has run, so the stack can be scanned at once. The signal
		// must not be blocked; otherwise `delivered` stays 0 and nothing is measured.
		raise(SIGUSR1);
		sigaction(SIGUSR1, &prev, nullptr);
		sigaltstack(&old, nullptr);
		// lo and hi close in on the touched bytes from both ends. In 262144 bytes, a frame at the
		// top from lo = 258144 leaves hi = 262144 and uses 4000; one that grew up from 0 to hi =
		// 3000 uses 3000. The smaller extent picks the right end in both cases.
		size_t lo = 0, hi = size;
		while (lo < size && stack[lo] == 0xa5)
			lo++;
		while (hi > lo && stack[hi - 1] == 0xa5)
			hi--;
		// The stack grows down on all but PA-RISC: measure from the end it grew from.
		if (delivered && lo < hi)
			used = size - lo < hi ? size - lo : hi;
	}
	munmap(stack, size);
	return used;
}

void check_minsigstksz(unsigned long v, Line &line)
{
	// One signal proves that at least this much is needed, so a larger v holds and a smaller one
	// is wrong.
	const size_t used = signal_frame();
	if (used == 0)
		untold(line, "no signal could be delivered on an alternate stack");
	else if (used > v)
		wrong(line, "a signal used %zu bytes of an alternate stack", used);
	else
		hold(line, "a signal used %zu bytes of an alternate stack", used);
}

// The vDSO, read through the pipe into a copy and parsed there.
struct Vdso {
	// When this is set the other fields keep their defaults and say nothing.
	const char *why = nullptr;  // why it is no vDSO, or null
	Addr gettime = 0;           // the clock_gettime entry, or 0
	// Points into the static image of parse_vdso, so it is valid until another address is parsed.
	// Null when no version was found.
	const char *gettime_version = nullptr;
	Addr vsyscall = 0;
};

// Copies the image first, then finds the dynamic section, the number of symbols, and last the two
// functions the architecture's row names. self.arch must not be null: both checks that come here
// test it before. On failure `why` is set and the search stops.
Vdso parse_vdso(Addr at)
{
	Vdso v;
	// Aligned for the ELF structures read in place from it.
	alignas(16) static unsigned char image[1 << 16];
	Ehdr eh;
	if (fetch(&eh, at, sizeof eh) != sizeof eh)
		return v.why = "unreadable", v;
	if (memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0)
		return v.why = "no ELF header there", v;
	if (eh.e_ident[EI_CLASS] != self.ehdr->e_ident[EI_CLASS] || eh.e_machine != self.ehdr->e_machine)
		return v.why = "an ELF image of another class or machine", v;
	Phdr ph[16];
	if (eh.e_phnum > 16 || eh.e_phentsize != sizeof(Phdr) ||
	    fetch(ph, at + eh.e_phoff, eh.e_phnum * sizeof(Phdr)) != eh.e_phnum * sizeof(Phdr))
		return v.why = "unreadable program headers", v;
	Addr first = ~Addr{0}, end = 0;
	const Phdr *dynamic = nullptr;
	// ph has 16 places but only e_phnum were filled, so the loop leaves before it reads one that
	// was not.
	for (const Phdr &p : ph) {
		if (&p - ph >= eh.e_phnum)
			break;
		if (p.p_type == PT_LOAD) {
			if (p.p_vaddr < first)
				first = p.p_vaddr;
			if (p.p_vaddr + p.p_memsz > end)
				end = p.p_vaddr + p.p_memsz;
		} else if (p.p_type == PT_DYNAMIC) {
			dynamic = &p;
		}
	}
	// `first` and `end` span the loadable segments in link-time addresses. Their distance must fit
	// the 64 KiB image, or the copy would run over it.
	if (first == ~Addr{0} || dynamic == nullptr || end - first > sizeof image)
		return v.why = "no loadable dynamic image", v;
	const size_t size = end - first;
	if (fetch(image, at, size) != size)
		return v.why = "unreadable image", v;
	// Link-time addresses in the image, as offsets into the copy.
	const auto off = [&](Addr a) { return a - first; };
	if (off(dynamic->p_vaddr) + dynamic->p_memsz > size)
		return v.why = "its dynamic section lies outside it", v;
	const Dyn *d = reinterpret_cast<const Dyn *>(image + off(dynamic->p_vaddr));
	Addr symtab = 0, strtab = 0, hash = 0, gnu_hash = 0, versym = 0, verdef = 0;
	size_t strsz = 0;
	for (size_t i = 0; i < dynamic->p_memsz / sizeof(Dyn) && d[i].d_tag != DT_NULL; i++) {
		switch (d[i].d_tag) {
		case DT_SYMTAB: symtab = d[i].d_un.d_ptr; break;
		case DT_STRTAB: strtab = d[i].d_un.d_ptr; break;
		case DT_STRSZ: strsz = d[i].d_un.d_val; break;
		case DT_HASH: hash = d[i].d_un.d_ptr; break;
		case DT_GNU_HASH: gnu_hash = d[i].d_un.d_ptr; break;
		case DT_VERSYM: versym = d[i].d_un.d_ptr; break;
		case DT_VERDEF: verdef = d[i].d_un.d_ptr; break;
		}
	}
	// Tests that n bytes at link-time address a lie in the copy. a >= first comes first, since off
	// would wrap otherwise, and n is compared with the room left, so that no sum can overflow.
	// Each table has to pass it before it is read in place.
	const auto inside = [&](Addr a, size_t n) { return a >= first && off(a) <= size && n <= size - off(a); };
	if (!inside(symtab, sizeof(Sym)) || !inside(strtab, strsz))
		return v.why = "no symbol table", v;
	size_t nsyms = 0;
	if (hash != 0 && inside(hash, 8)) {
		nsyms = reinterpret_cast<const uint32_t *>(image + off(hash))[1];
	} else if (gnu_hash != 0 && inside(gnu_hash, 16)) {
		// DT_GNU_HASH holds no symbol count, so it is derived. Four 32-bit words, of which three
		// are used here, are followed by the Bloom filter in address-sized words, the buckets, and
		// then the chains.
		const auto *const h = reinterpret_cast<const uint32_t *>(image + off(gnu_hash));
		const uint32_t nbuckets = h[0], base = h[1], bloom = h[2];
		const Addr buckets = gnu_hash + 16 + bloom * sizeof(Addr);
		if (!inside(buckets, nbuckets * 4ul))
			return v.why = "a broken hash table", v;
		const auto *const bucket = reinterpret_cast<const uint32_t *>(image + off(buckets));
		uint32_t last = 0;
		for (uint32_t i = 0; i < nbuckets; i++)
			if (bucket[i] > last)
				last = bucket[i];
		// A bucket holds the index of its first symbol, and the chain's last element has bit 0
		// set. With base 1 and buckets 5 and 9, the walk starts at chain element 8; if that is
		// even and the next odd, last becomes 10 and nsyms 11. When each bucket is empty nsyms
		// stays 0.
		if (last >= base) {
			const Addr chains = buckets + nbuckets * 4ul;
			while (inside(chains + (last - base) * 4ul, 4) &&
			       !(reinterpret_cast<const uint32_t *>(image + off(chains))[last - base] & 1))
				last++;
			nsyms = last + 1;
		}
	}
	if (!inside(symtab, nsyms * sizeof(Sym)))
		return v.why = "a symbol table outside it", v;
	const Sym *const sym = reinterpret_cast<const Sym *>(image + off(symtab));
	const char *const str = reinterpret_cast<const char *>(image + off(strtab));
	// Yields "" for an offset outside the string table or a name without a NUL in it, so strcmp
	// does not run past the copy.
	const auto name_of = [&](size_t at) -> const char * {
		return at < strsz && memchr(str + at, '\0', strsz - at) != nullptr ? str + at : "";
	};
	// The version name of symbol i, from the version definitions.
	const auto version_of = [&](size_t i) -> const char * {
		if (versym == 0 || verdef == 0 || !inside(versym, (i + 1) * 2))
			return nullptr;
		// The top bit of a version index only marks the symbol hidden; it is masked off before the
		// comparison with vd_ndx.
		const unsigned index = reinterpret_cast<const uint16_t *>(image + off(versym))[i] & 0x7fff;
		// Definitions are linked by byte offsets, and vd_next 0 ends the list. Each step is tested
		// against the copy, so an offset leading out of it ends the search with null.
		for (Addr at = verdef; inside(at, sizeof(ElfW(Verdef)));) {
			const auto *const vd = reinterpret_cast<const ElfW(Verdef) *>(image + off(at));
			if (vd->vd_ndx == index && inside(at + vd->vd_aux, sizeof(ElfW(Verdaux))))
				return name_of(reinterpret_cast<const ElfW(Verdaux) *>(image + off(at + vd->vd_aux))->vda_name);
			if (vd->vd_next == 0)
				break;
			at += vd->vd_next;
		}
		return nullptr;
	};
	// Turns link-time values into addresses in the live vDSO, not in the copy, as these are called
	// and compared: with first 0 and st_value 0xa10 the function is at `at` + 0xa10.
	const Addr bias = at - first;
	// Symbol 0 is the reserved empty one. Undefined symbols, and values outside the image, are not
	// taken as functions.
	for (size_t i = 1; i < nsyms; i++) {
		if (sym[i].st_shndx == SHN_UNDEF || !inside(sym[i].st_value, 1))
			continue;
		const char *const name = name_of(sym[i].st_name);
		if (self.arch->vdso_gettime != nullptr && strcmp(name, self.arch->vdso_gettime) == 0) {
			v.gettime = bias + sym[i].st_value;
			v.gettime_version = version_of(i);
		} else if (self.arch->vdso_syscall != nullptr && strcmp(name, self.arch->vdso_syscall) == 0) {
			v.vsyscall = bias + sym[i].st_value;
		}
	}
	return v;
}

// AT_SYSINFO and AT_SYSINFO_EHDR both need the vDSO at one address: parsed once.
const Vdso &vdso_at(Addr at)
{
	static Addr parsed = 0;
	static Vdso vdso;
	// 0 is also the initial value of `parsed`, so an address of 0 is parsed anew each time;
	// otherwise a first call with it would return an empty Vdso that claims nothing is amiss.
	if (parsed != at || at == 0) {
		vdso = parse_vdso(at);
		parsed = at;
	}
	return vdso;
}

// The times are pairs of seconds and nanoseconds in longs; `fn` is the input, the rest is filled
// by time_all.
struct Times {
	Addr fn;
	long before[2], vdso[2], after[2];
	long result;
};

// Passed to guarded, so its results travel through arg. The vDSO's reading is taken between two
// system calls on a clock that does not run backwards, so before <= vdso <= after has to hold if
// it is right.
void time_all(void *arg)
{
	auto *const t = static_cast<Times *>(arg);
#if defined(__powerpc64__) && (!defined(_CALL_ELF) || _CALL_ELF == 1)
	// ELFv1 calls through a function descriptor: the entry, then the TOC.
	static Addr descriptor[3];
	descriptor[0] = t->fn;
	descriptor[1] = descriptor[2] = 0;
	const auto gettime = reinterpret_cast<long (*)(long, long *)>(descriptor);
#else
	const auto gettime = reinterpret_cast<long (*)(long, long *)>(t->fn);
#endif
	syscall(SYS_clock_gettime, CLOCK_MONOTONIC, t->before);
	t->result = gettime(CLOCK_MONOTONIC, t->vdso);
	syscall(SYS_clock_gettime, CLOCK_MONOTONIC, t->after);
}

bool not_later(const long a[2], const long b[2])
{
	// Seconds decide, nanoseconds break a tie: {5, 999999999} is not later than {6, 0}, and equal
	// times pass.
	return a[0] < b[0] || (a[0] == b[0] && a[1] <= b[1]);
}

void check_sysinfo_ehdr(unsigned long v, Line &line)
{
	if (self.arch == nullptr) {
		untold(line, "no table for this architecture");
		return;
	}
	if (!self.arch->vdso) {
		wrong(line, "Linux maps no vDSO on %s", self.arch->name);
		return;
	}
	// From here on the questions go from cheap to costly: is it an image, does it hold the
	// function, and does the function work when called. An early failure returns, as the later
	// steps would have no address to call.
	const Vdso &vdso = vdso_at(v);
	if (vdso.why != nullptr) {
		wrong(line, "%s", vdso.why);
		return;
	}
	if (self.arch->vdso_gettime == nullptr) {
		hold(line, "an ELF image of this class and machine; Linux's vDSO here has no clock_gettime");
		return;
	}
	if (vdso.gettime == 0 && self.arch->gettime_optional) {
		untold(line, "an ELF image without %s, which a kernel may leave out", self.arch->vdso_gettime);
		return;
	}
	if (vdso.gettime == 0) {
		wrong(line, "no %s in it", self.arch->vdso_gettime);
		return;
	}
	// A wrong version does not stop the trial, so the line can report the version and the outcome
	// of the call. vdso_version must not be null in a row that has vdso_gettime.
	if (vdso.gettime_version != nullptr && strcmp(vdso.gettime_version, self.arch->vdso_version) != 0)
		wrong(line, "%s is version %s, not %s", self.arch->vdso_gettime, vdso.gettime_version,
		      self.arch->vdso_version);
	Times t = {};
	t.fn = vdso.gettime;
	if (const int sig = guarded(time_all, &t))
		wrong(line, "calling %s raised %s", self.arch->vdso_gettime, sig == SIGILL ? "SIGILL" : "SIGSEGV");
	else if (t.result != 0)
		wrong(line, "%s failed (%ld)", self.arch->vdso_gettime, t.result);
	else if (!not_later(t.before, t.vdso) || !not_later(t.vdso, t.after))
		wrong(line, "%s disagrees with the clock_gettime system call", self.arch->vdso_gettime);
	else
		hold(line, "ELF image whose %s agrees with the system call", self.arch->vdso_gettime);
}

void check_sysinfo(unsigned long v, Line &line)
{
	if (self.arch == nullptr) {
		untold(line, "no table for this architecture");
		return;
	}
	if (self.arch->vdso_syscall == nullptr) {
		wrong(line, "Linux hands no AT_SYSINFO to a %s program", self.arch->name);
		return;
	}
	// AT_SYSINFO is an address inside the vDSO, so it is checked through the other entry. A broken
	// vDSO makes this line untold, since check_sysinfo_ehdr already reports the fault as its own.
	const Entry *const ehdr = find(AT_SYSINFO_EHDR_);
	if (ehdr == nullptr) {
		wrong(line, "no vDSO to hold %s", self.arch->vdso_syscall);
		return;
	}
	const Vdso &vdso = vdso_at(ehdr->value);
	if (vdso.why != nullptr)
		untold(line, "the vDSO: %s", vdso.why);
	else if (vdso.vsyscall == v)
		hold(line, "the vDSO's %s", self.arch->vdso_syscall);
	else if (vdso.vsyscall == 0)
		wrong(line, "the vDSO has no %s", self.arch->vdso_syscall);
	else
		wrong(line, "the vDSO's %s is at %#lx", self.arch->vdso_syscall, static_cast<unsigned long>(vdso.vsyscall));
}

// struct rseq grows only at its end: its first fields take 20 bytes, and
// the kernel aligns it to at least 32.
void check_rseq_size(unsigned long v, Line &line)
{
	if (v < 20)
		wrong(line, "smaller than the 20 bytes of rseq's first fields");
	else if (v > 4096)
		wrong(line, "larger than a page of rseq fields");
	else
		hold(line, "within rseq's bounds");
}

void check_rseq_align(unsigned long v, Line &line)
{
	if (v < 32 || (v & (v - 1)) != 0)
		wrong(line, "not a power of two of at least 32");
	else
		hold(line, "a power of two of at least 32");
}

void check_ignore(unsigned long, Line &line)
{
	hold(line, "carries nothing");
}

// Ties an entry type to its check; main takes the value from the vector and hands over the line to
// be filled.
struct Check {
	unsigned long type;
	void (*check)(unsigned long value, Line &line);
};

// A type without a row here ends as "nothing here to check it against". The two padding types, 1
// and 22, share one check.
const Check checks[] = {
	{1, check_ignore},        {3, check_phdr},          {4, check_phent},
	{5, check_phnum},         {6, check_pagesz},        {7, check_base},
	{8, check_flags},         {9, check_entry},         {11, check_uid},
	{12, check_euid},         {13, check_gid},          {14, check_egid},
	{15, check_platform},     {16, check_hwcap},        {17, check_clktck},
	{22, check_ignore},       {23, check_secure},       {24, check_base_platform},
	{25, check_random},       {26, check_hwcap2},       {27, check_rseq_size},
	{28, check_rseq_align},   {31, check_execfn},       {32, check_sysinfo},
	{33, check_sysinfo_ehdr}, {51, check_minsigstksz},
#if defined(__powerpc__)
	{19, check_dcachebsize},  {21, check_ucachebsize},
#endif
#if defined(__sparc__)
	{48, check_adi},          {49, check_adi},
#endif
};

// What an entry's absence means, for those Linux hands only at times.
const char *absence(unsigned long type)
{
	switch (type) {
	case 7: return "a static executable needs none";
	case 15: case 24: return "no platform string";
	case 40: case 41: case 42: case 43: case 44: case 45: case 46: case 47: return "no cache description";
	case 26: return "no second capability word: none of its features";
	case 27: case 28: return "Linux hands it since 6.3: without it the original 32-byte rseq area is assumed";
	case 32: return "no vDSO entry for system calls: the C library uses int $0x80";
	case 33: return "no vDSO: every time call is a system call";
	case 51: return "programs fall back to the constant MINSIGSTKSZ, which a large signal frame outgrows";
	}
	return "not handed here";
}

bool in(unsigned long type, const unsigned long *list)
{
	// The lists end in 0, which is AT_NULL, so that type cannot be a member. A null list is empty.
	for (; list != nullptr && *list != 0; list++)
		if (*list == type)
			return true;
	return false;
}

const char *name_of(unsigned long type, char *buf, size_t size)
{
	// Returns either a constant or buf holding the number, so buf has to live as long as the
	// result is used.
	if (type < ntypes && names[type] != nullptr)
		return names[type];
	snprintf(buf, size, "%lu", type);
	return buf;
}

// The report's columns: mark, name, value, evidence.
struct Report {
	// With quiet set nothing is printed, but the counts go on, as the exit status depends on them.
	bool quiet;
	int name_width, value_width;
	unsigned hold, wrong, untold, absent;
};

void emit(Report &r, char mark, const char *name, const char *value, const char *text)
{
	switch (mark) {
	// '-' is counted as absent and not as wrong: the entry is one that Linux hands at times.
	case ' ': r.hold++; break;
	case '!': r.wrong++; break;
	case '?': r.untold++; break;
	case '-': r.absent++; break;
	}
	if (!r.quiet)
		printf("%c %-*s  %-*s  %s\n", mark, r.name_width, name, r.value_width, value, text);
}

void value_text(const Entry &e, char *buf, size_t size)
{
	snprintf(buf, size, hex(e.type) ? "%#lx" : "%lu", e.value);
}

} // namespace

// Exit status 0 means nothing was wrong, 1 that something was, 2 a bad argument or a failed write.
int main(int argc, char **argv)
{
	bool quiet = false;
	for (int i = 1; i < argc; i++) {
		if (strcmp(argv[i], "-q") == 0) {
			quiet = true;
		} else if (strcmp(argv[i], "-h") == 0 || strcmp(argv[i], "--help") == 0) {
			printf("usage: auxv-check [-q]\n");
			return fflush(stdout) != 0 || ferror(stdout) ? 2 : 0;
		} else {
			fprintf(stderr, "auxv-check: unknown argument %s\nusage: auxv-check [-q]\n", argv[i]);
			return 2;
		}
	}

	gather(argc, argv);

	Report report = {quiet, 0, 0, 0, 0, 0, 0};
	char buf[32];
	// A first pass only measures the columns, since a line is printed as soon as its entry is
	// checked.
	for (size_t i = 0; i < self.entries; i++) {
		const int n = static_cast<int>(strlen(name_of(self.auxv[i].type, buf, sizeof buf)));
		if (n > report.name_width)
			report.name_width = n;
		value_text(self.auxv[i], buf, sizeof buf);
		if (static_cast<int>(strlen(buf)) > report.value_width)
			report.value_width = static_cast<int>(strlen(buf));
	}
	// 7 is the length of "missing", which stands in the value column for an entry that should be
	// there.
	if (report.value_width < 7)
		report.value_width = 7;  // "missing"
	// Names of absent entries are printed in the same column, so they count for its width. A type
	// put into these lists must have a name in names, which is indexed here without a test.
	if (self.arch != nullptr)
		for (const unsigned long *list : {self.arch->always, self.arch->sometimes})
			for (const unsigned long *t = list; *t != 0; t++)
				if (find(*t) == nullptr && strlen(names[*t]) > static_cast<size_t>(report.name_width))
					report.name_width = static_cast<int>(strlen(names[*t]));

	// Entries are compared with the kernel's copy by position, which makes sense only when both
	// have the same number; otherwise the last part of main reports the two lengths.
	const bool same_shape = self.kernel_source != nullptr && self.kernel_entries == self.entries;
	for (size_t i = 0; i < self.entries; i++) {
		const Entry &e = self.auxv[i];
		Line line;
		// Looks at the entries before this one, so the later of two is marked. The two padding
		// types may repeat. The number told is counted from 1.
		for (size_t k = 0; k < i; k++)
			if (self.auxv[k].type == e.type && e.type != AT_IGNORE_ && e.type != AT_IGNOREPPC_) {
				wrong(line, "twice: also entry %zu", k + 1);
				break;
			}
		const Check *check = nullptr;
		for (const Check &c : checks)
			if (c.type == e.type)
				check = &c;
		// A type that has a check is exempt from the list test, as the lists hold only what an
		// architecture has beside the common entries: AT_PAGESZ is in none of them. AT_FPUCW has
		// no check and is in no list, so it gets this clause and the one about nothing to check it
		// against.
		if (e.type >= ntypes || names[e.type] == nullptr)
			untold(line, "a type Linux does not define");
		else if (self.arch != nullptr && !in(e.type, self.arch->always) && !in(e.type, self.arch->sometimes) &&
		         e.type != AT_IGNORE_ && e.type != AT_EXECFD_ && check == nullptr)
			untold(line, "Linux's ELF loader hands no %s on %s", names[e.type], self.arch->name);
		if (check != nullptr)
			check->check(e.value, line);
		else if (e.type < ntypes && names[e.type] != nullptr)
			untold(line, "nothing here to check it against");
		// A changed value is excused only if the interpreter ran as the program and the type is
		// one it rewrites; the clause then shows the kernel's value without raising the mark.
		if (same_shape && (self.kernel[i].type != e.type || self.kernel[i].value != e.value)) {
			if (self.interp_ran && self.kernel[i].type == e.type && rewritten_by_interp(e.type))
				hold(line, "%s, run as the program, put it in place of the kernel's %#lx", self.interp,
				     self.kernel[i].value);
			else
				wrong(line, "%s has %s %#lx here", self.kernel_source,
				      name_of(self.kernel[i].type, buf, sizeof buf), self.kernel[i].value);
		}
		// emit needs the name and the value at once, so they have a buffer each.
		char value[32], name[32];
		value_text(e, value, sizeof value);
		emit(report, line.mark, name_of(e.type, name, sizeof name), value, line.text);
	}

	// The second half looks for what is not in the vector: an absent entry of `always` is wrong,
	// one of `sometimes` is reported with what its absence means.
	if (self.arch != nullptr) {
		for (const unsigned long *t = self.arch->always; *t != 0; t++)
			if (find(*t) == nullptr) {
				if (*t == AT_BASE_ && self.interp == nullptr)
					emit(report, '-', names[*t], "", absence(*t));
				else
					emit(report, '!', names[*t], "missing", "Linux's ELF loader hands it to every program");
			}
		for (const unsigned long *t = self.arch->sometimes; *t != 0; t++) {
			if (find(*t) != nullptr)
				continue;
#if defined(__x86_64__)
			// If rdfsbase runs, the kernel has a bit to hand in AT_HWCAP2, so here its absence is
			// wrong although the list says "sometimes".
			if (*t == AT_HWCAP2_ && fsgsbase_runs()) {
				emit(report, '!', names[*t], "missing", "rdfsbase runs, so Linux hands it with fsgsbase");
				continue;
			}
#endif
			emit(report, '-', names[*t], "", absence(*t));
		}
	} else {
		emit(report, '?', "AT_NULL", "", "no table of what Linux hands this architecture");
	}
	if (self.kernel_source == nullptr) {
		emit(report, '?', "AT_NULL", "", "no copy of the vector from the kernel: no /proc/self/auxv, no PR_GET_AUXV");
	} else if (!same_shape) {
		char text[160];
		snprintf(text, sizeof text, "this vector ends after %zu entries, %s after %zu", self.entries,
		         self.kernel_source, self.kernel_entries);
		emit(report, '!', "AT_NULL", "", text);
	}

	if (!quiet)
		printf("auxv-check: %u hold, %u wrong, %u cannot be told, %u absent\n", report.hold, report.wrong,
		       report.untold, report.absent);
	// Buffered output may fail as late as this flush. Status 2 then replaces the verdict, since
	// the report did not reach its reader.
	if (fflush(stdout) != 0 || ferror(stdout)) {
		fprintf(stderr, "auxv-check: standard output: %s\n", strerror(errno));
		return 2;
	}
	// Entries that are untold or absent do not count against the vector.
	return report.wrong > 0;
}
