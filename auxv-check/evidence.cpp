// What the process knows of itself without the vector, gathered once before any check.
#include "evidence.hpp"

#include "trials.hpp"
#include "vector.hpp"

#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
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

// One line of /proc/self/maps: the range and the file mapped there.
struct Mapping {
	Addr lo, hi;
	bool readable;
	const char *device;  // "major:minor inode", or null
	const char *path;    // "" for anonymous memory
};

// The hex digits at `s`, as strtoul reads them, saturated, but with no sign,
// prefix or blanks, which the maps never write: the maps are most of what
// auxv-check parses.
Addr hex(const char *s, const char **end)
{
	constexpr Addr most = ~Addr{0};
	Addr v = 0;
	for (;; s++) {
		const unsigned c = static_cast<unsigned char>(*s);
		unsigned d;
		if (c - '0' < 10)
			d = c - '0';
		else if ((c | 0x20) - 'a' < 6)
			d = (c | 0x20) - 'a' + 10;
		else
			break;
		v = v > most >> 4 ? most : v << 4 | d;
	}
	*end = s;
	return v;
}

// The decimal digits at `s`, saturated likewise.
unsigned long long decimal(const char *s, const char **end)
{
	constexpr unsigned long long most = ~0ull;
	unsigned long long v = 0;
	for (; static_cast<unsigned>(*s - '0') < 10; s++) {
		const unsigned d = static_cast<unsigned>(*s - '0');
		v = v > most / 10 || v * 10 > most - d ? most : v * 10 + d;
	}
	*end = s;
	return v;
}

// Parses "lo-hi perms offset major:minor inode   path".
Mapping mapping_of(const char *line)
{
	Mapping m = {0, 0, false, nullptr, ""};
	const char *end;
	m.lo = hex(line, &end);
	if (end == line || *end != '-')
		return m;
	m.hi = hex(end + 1, &end);
	m.readable = end[0] == ' ' && end[1] == 'r';
	for (int field = 0; field < 4 && end != nullptr; field++) {
		end = strchr(end + 1, ' ');
		if (field == 1 && end != nullptr)
			m.device = end + 1;
	}
	if (end != nullptr) {
		while (*end == ' ')
			end++;
		m.path = end;
	}
	return m;
}

bool in(const Mapping &m, Addr a)
{
	return m.lo <= a && a < m.hi;
}

// The initial stack, this executable's file and the file that holds the
// kernel's AT_ENTRY, from the maps, read a line at a time: they have no bound.
void read_maps(Addr entry)
{
	const int fd = open_above("/proc/self/maps");
	if (fd < 0) {
		snprintf(self.maps_trouble, sizeof self.maps_trouble, "/proc/self/maps: %s", strerror(errno));
		return;
	}
	// The C library keeps the kernel's argv[0], which lies on the initial
	// stack; main's argv may lie elsewhere, as a test's start-up library lays it.
	const Addr stack = reinterpret_cast<Addr>(program_invocation_name);
	const Addr own = reinterpret_cast<Addr>(self.ehdr);
	static char own_path[sizeof self.kernel_ran], entry_path[sizeof self.kernel_ran];
	// A line is at most a path beyond its fixed fields.
	static char buf[PATH_MAX + 256];
	// The lines not yet taken are buf[start, len).
	size_t start = 0, len = 0;
	// The rest of a line too long to hold is no line of its own.
	bool rest_of_a_line = false;
	for (bool more = true;;) {
		char *nl = static_cast<char *>(memchr(buf + start, '\n', len - start));
		if (nl == nullptr && more && len - start < sizeof buf - 1) {
			memmove(buf, buf + start, len - start);
			len -= start;
			start = 0;
			const ssize_t n = read(fd, buf + len, sizeof buf - 1 - len);
			more = n > 0;
			len += more ? static_cast<size_t>(n) : 0;
			continue;
		}
		if (len == start)
			break;
		const bool whole = nl != nullptr;
		if (!whole)
			nl = buf + len;  // the last line, or one too long to hold: taken as far as it is held
		*nl = '\0';
		if (!rest_of_a_line) {
			const Mapping m = mapping_of(buf + start);
			if (in(m, stack)) {
				self.stack_lo = m.lo;
				self.stack_hi = m.hi;
			}
			if (in(m, own)) {
				snprintf(own_path, sizeof own_path, "%s", m.path);
				const char *end = m.device;
				if (end != nullptr)
					self.own_major = hex(end, &end);
				if (end != nullptr && *end == ':')
					self.own_minor = hex(end + 1, &end);
				if (end != nullptr && *end == ' ')
					self.own_inode = decimal(end + 1, &end);
			}
			if (entry != 0 && in(m, entry))
				snprintf(entry_path, sizeof entry_path, "%s", m.path);
			if (self.vdso_mapped == 0 && strcmp(m.path, "[vdso]") == 0) {
				self.vdso_mapped = m.lo;
				self.vdso_mapped_end = m.hi;
				self.vdso_readable = m.readable;
			}
		}
		rest_of_a_line = !whole && more;
		start = static_cast<size_t>(nl - buf) + whole;
	}
	close(fd);
	if (self.stack_hi == 0)
		snprintf(self.maps_trouble, sizeof self.maps_trouble, "no mapping in /proc/self/maps holds argv");
	if (entry_path[0] != '\0' && own_path[0] != '\0' && strcmp(entry_path, own_path) != 0) {
		self.loader_first = true;
		snprintf(self.kernel_ran, sizeof self.kernel_ran, "%s", entry_path);
	}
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
	// the host kernel, which answers with the emulator's own vector. A /proc
	// that opens and reads nothing is no copy: prctl may still have one.
	const int fd = open_above("/proc/self/auxv");
	if (fd >= 0) {
		for (ssize_t n; bytes < sizeof words && (n = read(fd, reinterpret_cast<char *>(words) + bytes,
		                                                  sizeof words - bytes)) > 0;)
			bytes += static_cast<size_t>(n);
		close(fd);
		if (bytes > 0)
			self.kernel_source = "/proc/self/auxv";
	}
	if (bytes == 0) {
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

bool same_as_kernel_copy(const Entry *v)
{
	for (size_t i = 0; i < self.kernel_entries; i++)
		if (v[i].type != self.kernel[i].type || v[i].value != self.kernel[i].value)
			return false;
	return v[self.kernel_entries].type == 0;
}

// Code before main that rewrites the arrays in place (clears an environment
// slot; points argv[0] at its own string and unsets every variable) leads
// the walk from argv astray, though the vector the kernel laid is still
// there, between the arrays and the strings. It is looked for, by the
// kernel's copy, only where the arrays lie on the initial stack: elsewhere
// they were laid again, vector and all, and are judged as they are.
void find_edited_vector(char **argv)
{
	const Addr arrays = reinterpret_cast<Addr>(argv);
	if (self.kernel_entries == 0 || self.stack_hi == 0 || arrays < self.stack_lo || arrays >= self.stack_hi ||
	    same_as_kernel_copy(self.auxv))
		return;
	const size_t words = 2 * self.kernel_entries + 1;
	const Entry *found = nullptr;
	for (Addr at = reinterpret_cast<Addr>(self.auxv);
	     at + words * sizeof(unsigned long) <= self.stack_hi && found == nullptr; at += sizeof(unsigned long))
		if (same_as_kernel_copy(reinterpret_cast<const Entry *>(at)))
			found = reinterpret_cast<const Entry *>(at);
	if (found == nullptr)
		return;
	// What lies between where the walk led and the vector.
	size_t nulls = 0, pointers = 0;
	for (char *const *p = reinterpret_cast<char *const *>(self.auxv) - 1;
	     p < reinterpret_cast<char *const *>(found); p++)
		(*p == nullptr ? nulls : pointers)++;
	snprintf(self.arrays_edited, sizeof self.arrays_edited,
	         "the arrays were edited before main: the vector the kernel laid lies %zu words past where the "
	         "walk from argv leads, over %zu null and %zu other slots; judged there",
	         (reinterpret_cast<Addr>(found) - reinterpret_cast<Addr>(self.auxv)) / sizeof(unsigned long), nulls,
	         pointers);
	self.auxv = found;
	self.entries = self.kernel_entries;
}

} // namespace

void gather(int argc, char **argv)
{
	self.argv = argv;
	self.auxv = reinterpret_cast<const Entry *>(vector::find(argc, argv));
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
	read_kernel_copy();
	Addr entry = 0;
	for (size_t i = 0; i < self.kernel_entries; i++)
		if (self.kernel[i].type == AT_ENTRY)
			entry = self.kernel[i].value;
	read_maps(entry);
	find_edited_vector(argv);
	self.granule = page_granule(self.granule_trouble, sizeof self.granule_trouble);
	self.interp_ran = interpreter_ran();
	// ld.so run as the program is a loader that ran first too, with its own excuses.
	if (self.interp_ran)
		self.loader_first = false;

	// "major.minor", read by hand: sscanf's first call costs more than all
	// the rest of the parsing here.
	utsname u;
	if (uname(&u) == 0) {
		const char *s = u.release;
		for (unsigned &part : self.release) {
			const unsigned long long n = decimal(s, &s);
			part = n > UINT_MAX ? UINT_MAX : static_cast<unsigned>(n);
			if (*s++ != '.')
				break;
		}
	}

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
