// The rules: one check for each entry type, and what is missing.
#include "rules.hpp"

#include "cpu.hpp"
#include "evidence.hpp"
#include "files.hpp"
#include "report.hpp"
#include "trials.hpp"
#include "types.hpp"
#include "vdso.hpp"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// The size is held to what is left above `p`, because p + size could wrap for a wild pointer. With
// stack_hi 0x2000 and p 0x1ff8, 8 bytes fit and 16 do not. An unknown stack, stack_hi 0, holds
// nothing.
static bool on_stack(Addr p, size_t size)
{
	return self.stack_hi != 0 && p >= self.stack_lo && p <= self.stack_hi && size <= self.stack_hi - p;
}

// Adds no clause when the range lies on the stack: the caller goes on to say what it found there,
// and a '!' or '?' set here outlasts a later hold().
static void say_stack(Line &line, Addr p, size_t size)
{
	if (self.stack_hi == 0)
		untold(line, "where the initial stack lies is unknown: %s", self.maps_trouble);
	else if (!on_stack(p, size))
		wrong(line, "not on the initial stack (%#lx-%#lx)", static_cast<unsigned long>(self.stack_lo),
		      static_cast<unsigned long>(self.stack_hi));
}

// Memory that cannot be read is the vector's fault only when memory can be read at all.
static void unreadable(Line &line, const char *what)
{
	// A reader that never worked makes the failure '?', since then even good pointers cannot be
	// followed.
	if (const char *const why = reader_trouble())
		untold(line, "%s", why);
	else
		wrong(line, "%s", what);
}

static void check_phdr(unsigned long v, Line &line)
{
	// self.ehdr is the header's address in memory, so the load bias is already in it and only the
	// file offset e_phoff is added.
	const Addr want = reinterpret_cast<Addr>(self.ehdr) + self.ehdr->e_phoff;
	if (v == want)
		hold(line, "this executable's program headers (__ehdr_start + e_phoff)");
	else
		wrong(line, "this executable's program headers are at %#lx", static_cast<unsigned long>(want));
}

static void check_phent(unsigned long v, Line &line)
{
	if (v == self.ehdr->e_phentsize && v == sizeof(Phdr))
		hold(line, "e_phentsize of this executable");
	else
		wrong(line, "this executable's e_phentsize is %u", self.ehdr->e_phentsize);
}

static void check_phnum(unsigned long v, Line &line)
{
	if (v == self.ehdr->e_phnum)
		hold(line, "e_phnum of this executable");
	else
		wrong(line, "this executable has %u program headers", self.ehdr->e_phnum);
}

static void check_entry(unsigned long v, Line &line)
{
	// e_entry is an address as linked, so the bias must be added: 0x1040 with a bias of
	// 0x555555554000 gives 0x555555555040. A program loaded where it was linked has bias 0.
	const Addr want = self.ehdr->e_entry + self.bias;
	if (v == want)
		hold(line, "this executable's e_entry, loaded");
	else
		wrong(line, "this executable's entry point is %#lx", static_cast<unsigned long>(want));
}

// The cases that settle the matter without reading memory come first and return. After them two
// independent tests each add a clause: whether an ELF header of this class and machine lies at
// `v`, and whether the C library names the same address. Either can make the line '!', and
// agreement in the other does not take that back.
static void check_base(unsigned long v, Line &line)
{
	char interp[320];
	if (self.interp != nullptr)
		quoted(self.interp, interp, sizeof interp);
	if (self.interp == nullptr) {
		if (v == 0)
			hold(line, "a static executable has no interpreter");
		else
			wrong(line, "a static executable has no interpreter to be at %#lx", v);
		return;
	}
	// Must come before the plain test for 0, which would call this same value wrong.
	if (v == 0 && self.interp_ran) {
		hold(line, "%s ran as the program: the kernel loaded no interpreter", interp);
		return;
	}
	if (v == 0) {
		wrong(line, "this executable names the interpreter %s", interp);
		return;
	}
	Ehdr eh;
	if (fetch(&eh, v, sizeof eh) != sizeof eh)
		unreadable(line, "unreadable");
	else if (memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0)
		wrong(line, "no ELF header there");
	else if (eh.e_ident[EI_CLASS] != self.ehdr->e_ident[EI_CLASS] || eh.e_machine != self.ehdr->e_machine)
		wrong(line, "an ELF header of another class or machine (%u)", eh.e_machine);
	if (!self.loader_known)
		untold(line, "the C library lists no %s", interp);
	else if (self.loader != v)
		wrong(line, "the C library loaded %s at %#lx", interp, static_cast<unsigned long>(self.loader));
	else
		hold(line, "%s, where the C library says it loaded it", interp);
}

// `real` is what the id call gave when the evidence was gathered, with a negative value for a call
// that failed. It has to be tested first, or the cast to unsigned long would turn -1 into a huge
// id and blame the vector.
static void check_id(unsigned long v, long real, const char *call, Line &line)
{
	if (real < 0)
		untold(line, "%s failed", call);
	else if (v == static_cast<unsigned long>(real))
		hold(line, "%s agrees", call);
	else
		wrong(line, "%s is %ld", call, real);
}

static void check_uid(unsigned long v, Line &line) { check_id(v, self.uid, "getuid()", line); }
static void check_euid(unsigned long v, Line &line) { check_id(v, self.euid, "geteuid()", line); }
static void check_gid(unsigned long v, Line &line) { check_id(v, self.gid, "getgid()", line); }
static void check_egid(unsigned long v, Line &line) { check_id(v, self.egid, "getegid()", line); }

static void check_secure(unsigned long v, Line &line)
{
	// The ids come from the system calls, not from the vector's own id entries, so a wrong AT_UID
	// cannot mislead this check. The inference runs one way: differing ids require 1, but equal
	// ids do not rule 1 out, so that case is '?' and not '!'.
	const bool differ = self.uid != self.euid || self.gid != self.egid;
	if (v > 1)
		wrong(line, "neither 0 nor 1");
	else if (differ && v == 0)
		wrong(line, "real and effective ids differ (uid %ld/%ld, gid %ld/%ld)", self.uid, self.euid, self.gid,
		      self.egid);
	else if (differ)
		hold(line, "real and effective ids differ");
	else if (v == 1)
		untold(line, "ids are equal: a set-user-ID or set-group-ID file whose ids the kernel dropped at the exec "
		             "(under an unprivileged tracer, with no_new_privs, or sharing its fs with another process), "
		             "file capabilities or a security module may have asked for it");
	else
		hold(line, "real and effective ids are equal");
}

static void check_pagesz(unsigned long v, Line &line)
{
	// A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 6144 & 6143
	// is 4096. Zero passes that test too and so is named apart. Nothing further is asked of a
	// malformed size.
	if (v == 0 || (v & (v - 1)) != 0) {
		wrong(line, "not a power of two");
		return;
	}
	// `pages` has each legal page size as its own bit, so one AND tells whether `v` is among them,
	// which works because `v` is a power of two by now. This clause does not end the check: the
	// size mprotect enforces is still compared, and both findings may stand on the line.
	if (self.arch != nullptr && (v > (1ul << 30) || !(self.arch->pages & v)))
		wrong(line, "no %s kernel has %lu-byte pages", self.arch->name, v);
	if (self.granule == 0)
		untold(line, "%s", self.granule_trouble);
	else if (self.granule != v)
		wrong(line, "mprotect enforces %lu-byte pages", self.granule);
	else
		hold(line, "mprotect enforces %lu-byte pages", self.granule);
}

static void check_clktck(unsigned long v, Line &line)
{
	if (self.arch == nullptr)
		untold(line, "no table for this architecture");
	else if (v == self.arch->clktck)
		hold(line, "USER_HZ on %s", self.arch->name);
	else
		wrong(line, "USER_HZ on %s is %lu", self.arch->name, self.arch->clktck);
}

static void check_flags(unsigned long v, Line &line)
{
	if (v == 0)
		hold(line, "no flags: run directly");
	else if (v == 1)
		untold(line, "AT_FLAGS_PRESERVE_ARGV0: run through binfmt_misc");
	else
		wrong(line, "Linux sets no flag but AT_FLAGS_PRESERVE_ARGV0 (1)");
}

static void check_random(unsigned long v, Line &line)
{
	unsigned char bytes[16];
	if (fetch(bytes, v, sizeof bytes) != sizeof bytes) {
		unreadable(line, "unreadable");
		return;
	}
	// All 16 bytes must lie on the stack, not just the first. A pointer elsewhere is marked wrong,
	// yet its bytes are still shown and judged.
	say_stack(line, v, sizeof bytes);
	static const char digits[] = "0123456789abcdef";
	char shown[2 * sizeof bytes + 1];
	// Five given bytes are all zero once in 256^5, about 1.1 * 10^12, and there are 4368 ways to
	// choose five of 16: together about 4 in 10^9, which is the bound used below.
	unsigned zeros = 0;
	for (size_t i = 0; i < sizeof bytes; i++) {
		zeros += bytes[i] == 0;
		// Two hex digits a byte, high half first: 0x3f fills the pair with '3' and 'f'. The last
		// byte ends at index 31, leaving index 32 for the NUL.
		shown[2 * i] = digits[bytes[i] >> 4];
		shown[2 * i + 1] = digits[bytes[i] & 0xf];
	}
	shown[2 * sizeof bytes] = '\0';
	// Five or more zeros among 16 random bytes: less than one chance in 10^8.
	if (zeros >= 5)
		wrong(line, "%s: %u of 16 bytes zero", shown, zeros);
	else
		hold(line, "%s", shown);
}

// Copies the string at `v` into `to`, which the kernel lays on the initial
// stack; false, and said, when it cannot be read to its NUL.
static bool stack_string(unsigned long v, char *to, size_t size, Line &line)
{
	// The two negative results mean different things: -1 is memory that cannot be read, which may
	// be the reader's trouble, and -2 is readable memory with no NUL within `size`, which is the
	// vector's fault. The NUL counts toward what must lie on the stack, hence the + 1. A string
	// off the stack is still returned as read, so callers go on to judge its text.
	const long len = fetch_string(to, v, size);
	if (len == -1)
		unreadable(line, "unreadable before its NUL");
	else if (len == -2)
		wrong(line, "no NUL in %zu bytes", size);
	else
		say_stack(line, v, static_cast<size_t>(len) + 1);
	return len >= 0;
}

static void check_execfn(unsigned long v, Line &line)
{
	// Static keeps a buffer of this size off the stack; the function must therefore not be entered
	// twice at once.
	static char path[PATH_MAX];
	if (!stack_string(v, path, sizeof path, line))
		return;
	char shown[320];
	quoted(path, shown, sizeof shown);
	// Started from a descriptor (fexecve, execveat): Linux hands "/dev/fd/N"
	// even when N was closed at the exec (fs/exec.c alloc_bprm), and N may
	// now be one of auxv-check's own, which is never to be opened for it.
	const int fd = descriptor_named(path);
	// Must come before holds_this(), which would otherwise look at auxv-check's own pipe and
	// report a FIFO where the program's descriptor once was.
	if (fd >= 0 && own_descriptor(fd)) {
		hold(line, "%s: descriptor %d was closed at the exec; the one there now is auxv-check's own", shown, fd);
		return;
	}
	// A descriptor that is still open falls through, and its path is then looked at like any
	// other. EBADF alone proves it closed; another failure of fcntl proves nothing.
	if (fd >= 0 && fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
		hold(line, "%s: descriptor %d was closed at the exec, as Linux names a program started from one", shown,
		     fd);
		return;
	}
	// For Holds::unknown the reason is left in errno, so no call that may change errno belongs
	// between this one and the strerror() below.
	const Verdict found = holds_this(path);
	switch (found.holds) {
	case Holds::yes: hold(line, "%s holds this executable", shown); break;
	case Holds::no: wrong(line, "%s names no file holding this executable", shown); break;
	case Holds::not_a_file: wrong(line, "%s is %s, not this executable, and was not opened", shown, found.what); break;
	case Holds::replaced:
		untold(line, "%s holds another file, and this executable is gone from disk (%s): replaced since the exec?",
		       shown, found.what);
		break;
	case Holds::unknown: untold(line, "%s cannot be looked at: %s", shown, strerror(errno)); break;
	}
}

// Lists end with a null pointer, and a null list counts as empty.
static bool listed(const char *s, const char *const *list)
{
	for (; list != nullptr && *list != nullptr; list++)
		if (strcmp(s, *list) == 0)
			return true;
	return false;
}

// The string is read before the table is consulted, so a bad pointer is reported on every
// architecture. A null `legal` means that Linux hands no such string here, which makes even a
// well-formed one wrong. The comparison takes the raw string `s`; `shown` is escaped and may be
// cut.
static void check_platform_string(unsigned long v, const char *const *legal, Line &line)
{
	char s[256], shown[320];
	if (!stack_string(v, s, sizeof s, line))
		return;
	quoted(s, shown, sizeof shown);
	if (self.arch == nullptr)
		untold(line, "%s; no table for this architecture", shown);
	else if (legal == nullptr)
		wrong(line, "%s; Linux hands no such string on %s", shown, self.arch->name);
	else if (listed(s, legal))
		hold(line, "%s, within the names Linux gives %s platforms", shown, self.arch->name);
	else
		wrong(line, "%s is no %s platform", shown, self.arch->name);
}

static void check_platform(unsigned long v, Line &line)
{
	// Null is passed for an unknown architecture as well, which is not mistaken for "no such
	// string" because check_platform_string() tests self.arch before `legal`.
	check_platform_string(v, self.arch != nullptr ? self.arch->platforms : nullptr, line);
}

static void check_base_platform(unsigned long v, Line &line)
{
	check_platform_string(v, self.arch != nullptr ? self.arch->base_platforms : nullptr, line);
}

// Each bit the word claims, and each the CPU has unclaimed, as the CPU tells.
static void say_cpu(unsigned long type, unsigned long v, const char *const *table, Line &line)
{
	char buf[512];
	const cpu::Method how = cpu::method(type);
	// When nothing can tell about the word as a whole, its bits are named in a single '?' clause
	// and none is tried.
	if (!how.tells) {
		untold(line, "%s: %s", v != 0 ? bits(v, table, buf, sizeof buf) : "no bits",
		       how.text != nullptr ? how.text : "no instruction here tells");
		return;
	}
	// `has` gathers bits claimed and confirmed, `hidden` bits confirmed but unclaimed, `untried`
	// claimed bits without an answer to show. An unclaimed bit that the CPU lacks, or that cannot
	// be told, goes into none of them and is not reported.
	unsigned long has = 0, hidden = 0, untried = 0;
	// Bits nothing could tell, grouped by why.
	struct Group {
		char why[sizeof cpu::Answer::why];
		unsigned long bits;
	} groups[8];
	size_t ngroups = 0;
	for (unsigned b = 0; b < 8 * sizeof v; b++) {
		const bool claimed = v >> b & 1;
		// Every bit of the word is asked about, claimed or not, since unclaimed ones may turn out
		// to be `hidden`. An empty `why` in the answer means that nothing tested the bit, whatever
		// `has` says, so it is looked at first.
		const cpu::Answer a = cpu::feature(type, b, claimed);
		const char *const name = table != nullptr && table[b] != nullptr ? table[b] : nullptr;
		if (a.why[0] == '\0') {
			untried |= static_cast<unsigned long>(claimed) << b;
		} else if (a.has == cpu::Has::yes) {
			(claimed ? has : hidden) |= 1ul << b;
		} else if (claimed && a.has == cpu::Has::no) {
			// A refuted claim gets a clause at once, as its reason belongs to that bit; the other
			// outcomes are gathered into masks and said after the loop.
			if (name != nullptr)
				wrong(line, "%s claimed, yet %s", name, a.why);
			else
				wrong(line, "bit%u claimed, yet %s", b, a.why);
		} else if (claimed) {
			// Bits with the same reason share one clause: if bits 3 and 7 cannot be told for one
			// cause, their group's mask becomes 0x88. A ninth distinct reason finds no free group,
			// and its bits go to `untried` rather than being lost.
			size_t g = 0;
			while (g < ngroups && strcmp(groups[g].why, a.why) != 0)
				g++;
			if (g == ngroups && ngroups < sizeof groups / sizeof *groups) {
				// Group::why is sized from Answer::why, so the whole array is copied, NUL
				// included, with no length to check. `bits` starts at 0 here because the array of
				// groups is not initialised.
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
	// Confirmed but unclaimed bits are a fault only where the method is exact. Otherwise the CPU
	// may have what the kernel leaves out, and the line still holds. `buf` is reused from clause
	// to clause, which works because each one is formatted into the line before the next bits()
	// call.
	if (hidden != 0 && how.exact)
		wrong(line, "the CPU also has %s, which Linux hands here", bits(hidden, table, buf, sizeof buf));
	else if (hidden != 0)
		hold(line, "the CPU also has %s, unclaimed", bits(hidden, table, buf, sizeof buf));
	for (size_t g = 0; g < ngroups; g++)
		untold(line, "%s: %s", bits(groups[g].bits, table, buf, sizeof buf), groups[g].why);
	if (untried != 0)
		untold(line, "nothing here tries %s", bits(untried, table, buf, sizeof buf));
}

static void check_hwcap(unsigned long v, Line &line)
{
	const char *const *table = self.arch != nullptr ? self.arch->hwcap : nullptr;
	if (self.arch != nullptr && self.arch->hwcap_zero && v != 0)
		wrong(line, "Linux hands 0 on %s", self.arch->name);
	else if (self.arch != nullptr && self.arch->hwcap_zero)
		hold(line, "0, as Linux hands it on %s", self.arch->name);
	else
		say_cpu(AT_HWCAP, v, table, line);
}

static void check_hwcap2(unsigned long v, Line &line)
{
	const char *const *table = self.arch != nullptr ? self.arch->hwcap2 : nullptr;
	say_cpu(AT_HWCAP2, v, table, line);
}

// The rules below tell on one architecture; elsewhere the type is not Linux's.
[[maybe_unused]] static void not_handed_here(unsigned long type, Line &line)
{
	// With a known architecture the line gets two clauses, that Linux does not hand the type and
	// that nothing checks it; with an unknown one just the second.
	if (self.arch != nullptr)
		untold(line, "Linux's ELF loader hands no %s on %s", type_of(type)->name, self.arch->name);
	untold(line, "nothing here to check it against");
}

// dcbz clears one data cache block, the size Linux hands (dcache_bsize,
// arch/powerpc/kernel/setup_64.c and setup_32.c).
static void check_dcachebsize(unsigned long v, Line &line)
{
#if defined(__powerpc__)
	const size_t cleared = cpu::dcbz_block();
	if (cleared == 0)
		untold(line, "dcbz could not be measured");
	else if (cleared != v)
		wrong(line, "dcbz clears %zu bytes", cleared);
	else
		hold(line, "dcbz clears %zu bytes", cleared);
#else
	(void)v;
	not_handed_here(AT_DCACHEBSIZE, line);
#endif
}

// COMMON_ARCH_DLINFO in arch/powerpc/include/asm/elf.h hands 0, always.
static void check_ucachebsize(unsigned long v, Line &line)
{
#if defined(__powerpc__)
	if (v != 0)
		wrong(line, "Linux hands 0 on %s", self.arch != nullptr ? self.arch->name : "PowerPC");
	else
		hold(line, "0, as Linux hands it");
#else
	(void)v;
	not_handed_here(AT_UCACHEBSIZE, line);
#endif
}

// ADI's block size and tag width are read with the adi bit, from the
// machine description's "adp"; without it both are 0 (arch/sparc/kernel/adi_64.c).
static void check_adi(unsigned long type, unsigned long v, Line &line)
{
#if defined(__sparc__)
	(void)type;
	const Entry *const hwcap = find(AT_HWCAP);
	const unsigned long hwcap_adi = 0x08000000;  // HWCAP_SPARC_ADI, arch/sparc/include/asm/elf_64.h
	// A vector without AT_HWCAP counts as having no adi. The inference again runs one way: a
	// nonzero value needs the bit, while the bit with a value of 0 is '?' and not '!'.
	const bool adi = hwcap != nullptr && (hwcap->value & hwcap_adi);
	if (v != 0 && !adi)
		wrong(line, "not 0, yet AT_HWCAP has no adi");
	else if (v != 0)
		hold(line, "AT_HWCAP has adi");
	else if (adi)
		untold(line, "0, yet AT_HWCAP has adi: the machine description may not say");
	else
		hold(line, "0, as AT_HWCAP has no adi");
#else
	(void)v;
	not_handed_here(type, line);
#endif
}

static void check_adi_blksz(unsigned long v, Line &line)
{
	check_adi(AT_ADI_BLKSZ, v, line);
}

static void check_adi_nbits(unsigned long v, Line &line)
{
	check_adi(AT_ADI_NBITS, v, line);
}

static void check_minsigstksz(unsigned long v, Line &line)
{
	char why[160];
	// One signal's use is a lower bound on what the kernel may need. Using more than `v` disproves
	// it, but using less only shows that the value is not contradicted, hence "within". A result
	// of 0 means that no measurement was had, with the reason in `why`.
	const size_t used = signal_frame(v, why, sizeof why);
	if (used == 0)
		untold(line, "%s", why);
	else if (used > v)
		wrong(line, "a signal used %zu bytes of an alternate stack", used);
	else
		hold(line, "within: a signal used %zu bytes of an alternate stack", used);
}

// AT_SYSINFO and AT_SYSINFO_EHDR both need the vDSO at one address: parsed once.
static const Vdso &vdso_at(Addr at)
{
	// Remembers the last address parsed, so both callers share one parse. As `parsed` starts at 0,
	// address 0 would look parsed already: the test below sends it through each time. self.arch is
	// used without a test, so callers must have ruled out null.
	static Addr parsed = 0;
	static Vdso vdso;
	// The parse points into the copy, or the [vdso] itself: both live as
	// long as the parse.
	alignas(16) static unsigned char image[vdso_max];
	if (parsed != at || at == 0) {
		const VdsoWanted want = {.machine = self.ehdr->e_machine, .gettime = self.arch->vdso_gettime,
		                         .syscall = self.arch->vdso_syscall, .hash_entry = self.arch->hash_entry};
		// Where the maps show the [vdso] there, no more than its mapping is
		// read, and in place where they say it is readable; anything else is
		// copied first.
		const bool mapped = at == self.vdso_mapped;
		size_t size = sizeof image;
		// Keeps the read inside the mapping: with 0x2000 bytes left in it and a larger buffer,
		// 0x2000 are taken. Reading past the end in place would fault, as parse_vdso() gets the
		// live address and not a fetched copy.
		if (mapped && self.vdso_mapped_end - at < size)
			size = self.vdso_mapped_end - at;
		if (mapped && self.vdso_readable)
			vdso = parse_vdso(reinterpret_cast<const unsigned char *>(at), size, at, want);
		else
			vdso = parse_vdso(image, fetch(image, at, size), at, want);
		parsed = at;
	}
	return vdso;
}

static void check_sysinfo_ehdr(unsigned long v, Line &line)
{
	if (self.arch == nullptr) {
		untold(line, "no table for this architecture");
		return;
	}
	if (!self.arch->vdso) {
		wrong(line, "Linux maps no vDSO on %s", self.arch->name);
		return;
	}
	// From here the tests go from cheap to bold: is it an image, does it have the function, is it
	// the right version, is it the mapped [vdso], and only then is it called. Each failure that
	// leaves nothing to call returns.
	const Vdso &vdso = vdso_at(v);
	if (vdso.why != nullptr) {
		wrong(line, "%s", vdso.why);
		return;
	}
	if (self.arch->vdso_gettime == nullptr) {
		hold(line, "an ELF image of this class and machine; Linux's vDSO here has no clock_gettime");
		return;
	}
	// Must precede the next test, which has the same condition without the exception and would
	// mark a permitted absence wrong.
	if (vdso.gettime == 0 && self.arch->gettime_optional) {
		untold(line, "an ELF image without %s, which a kernel may leave out", self.arch->vdso_gettime);
		return;
	}
	if (vdso.gettime == 0) {
		wrong(line, "no %s in it", self.arch->vdso_gettime);
		return;
	}
	// A version that differs does not return: the function can still be called and timed. An image
	// that gives no version is not held to one.
	if (vdso.gettime_version != nullptr && strcmp(vdso.gettime_version, self.arch->vdso_version) != 0)
		wrong(line, "%s is version %s, not %s", self.arch->vdso_gettime, vdso.gettime_version,
		      self.arch->vdso_version);
	// Only the [vdso] the maps show is called: an image the vector points at
	// anywhere else is judged, never run.
	if (v != self.vdso_mapped) {
		if (self.vdso_mapped != 0)
			untold(line, "an ELF image with %s, not called: the maps show the [vdso] at %#lx", self.arch->vdso_gettime,
			       static_cast<unsigned long>(self.vdso_mapped));
		else
			untold(line, "an ELF image with %s, not called: the maps show no [vdso]", self.arch->vdso_gettime);
		return;
	}
	// The call is bracketed: `before` and `after` are the system call's times, `vdso` the image's
	// between them, so no tolerance has to be chosen.
	Times t = {};
	t.fn = vdso.gettime;
	// The order of these tests matters. The times mean something only if the call came back
	// without a signal, and the image's result can be held to the kernel's clock only if both
	// system calls worked.
	if (const int sig = time_vdso_call(t); sig < 0)
		untold(line, "%s cannot be called: no handler for SIGSEGV", self.arch->vdso_gettime);
	else if (sig != 0)
		wrong(line, "calling %s raised %s", self.arch->vdso_gettime, sig == SIGILL ? "SIGILL" : "SIGSEGV");
	else if (t.before_errno != 0 || t.after_errno != 0)
		untold(line, "an ELF image with %s, which nothing holds to the kernel's clock: the clock_gettime system "
		       "call fails: %s", self.arch->vdso_gettime, strerror(t.before_errno != 0 ? t.before_errno : t.after_errno));
	else if (t.result != 0)
		wrong(line, "%s failed (%d)", self.arch->vdso_gettime, t.result);
	else if (!in_order(t))
		wrong(line, "%s disagrees with the clock_gettime system call: %ld.%09ld between %ld.%09ld and %ld.%09ld",
		      self.arch->vdso_gettime, t.vdso[0], t.vdso[1], t.before[0], t.before[1], t.after[0], t.after[1]);
	else
		hold(line, "ELF image whose %s agrees with the system call", self.arch->vdso_gettime);
}

static void check_sysinfo(unsigned long v, Line &line)
{
	if (self.arch == nullptr) {
		untold(line, "no table for this architecture");
		return;
	}
	// No value can be right where the architecture's table names no such function, so `v` is not
	// looked at.
	if (self.arch->vdso_syscall == nullptr) {
		wrong(line, "Linux hands no AT_SYSINFO to a %s program", self.arch->name);
		return;
	}
	// A vector without AT_SYSINFO_EHDR (a preload may make it AT_IGNORE)
	// still runs with the vDSO mapped: the maps say where.
	const Entry *const ehdr = find(AT_SYSINFO_EHDR);
	if (ehdr == nullptr && self.vdso_mapped == 0) {
		// The 17 characters are the length of the prefix, which marks that the maps themselves
		// gave trouble. Then a [vdso] that was not found proves nothing, and the line is '?'
		// instead of '!'.
		if (strncmp(self.maps_trouble, "/proc/self/maps: ", 17) == 0)
			untold(line, "no AT_SYSINFO_EHDR, and no maps to find a vDSO in: %s", self.maps_trouble);
		else
			wrong(line, "no vDSO to hold %s: no AT_SYSINFO_EHDR, none in /proc/self/maps", self.arch->vdso_syscall);
		return;
	}
	if (ehdr == nullptr)
		hold(line, "no AT_SYSINFO_EHDR, but /proc/self/maps has the [vdso] at %#lx",
		     static_cast<unsigned long>(self.vdso_mapped));
	// The vector's own address is preferred to that in the maps. An image that does not parse is
	// '?' here, since it leaves AT_SYSINFO undecided; the fault in AT_SYSINFO_EHDR is marked on
	// that entry's line.
	const Vdso &vdso = vdso_at(ehdr != nullptr ? ehdr->value : self.vdso_mapped);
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
static void check_rseq_size(unsigned long v, Line &line)
{
	// Both ends are allowed: 20 and 4096 hold, 19 and 4097 are wrong.
	if (v < 20)
		wrong(line, "smaller than the 20 bytes of rseq's first fields");
	else if (v > 4096)
		wrong(line, "larger than a page of rseq fields");
	else
		hold(line, "within rseq's bounds");
}

static void check_rseq_align(unsigned long v, Line &line)
{
	// 64 & 63 is 0 and holds; 48 & 47 is 32 and is wrong. Zero needs no case of its own, being
	// below 32.
	if (v < 32 || (v & (v - 1)) != 0)
		wrong(line, "not a power of two of at least 32");
	else
		hold(line, "within rseq's bounds: a power of two of at least 32");
}

static void check_ignore(unsigned long, Line &line)
{
	hold(line, "carries nothing");
}

// Lists end with 0, so type 0 (AT_NULL) can never be found in one. A null list counts as empty.
static bool in(unsigned long type, const unsigned long *list)
{
	for (; list != nullptr && *list != 0; list++)
		if (*list == type)
			return true;
	return false;
}

// Whether Linux hands that type on this architecture at all.
static bool handed_here(unsigned long type)
{
	// Needs a known architecture: judge() tests self.arch before it calls this.
	const Arch *const a = self.arch;
	return in(type, handed_everywhere) || in(type, a->always) || in(type, a->sometimes);
}

// What the C library's loader rewrites when it is run as the program.
static bool rewritten_by_interp(unsigned long type)
{
	return type == AT_PHDR || type == AT_PHNUM || type == AT_ENTRY || type == AT_EXECFN;
}

// Each type's check: null where nothing here can check it. scripts/entry-types
// --check holds this table to the table of types: a row for every type.
struct Rule {
	unsigned long type;
	void (*check)(unsigned long value, Line &line);
};

// The order of rows is free, since rule_of() searches by type. A null check and a missing row are
// treated alike in judge(): the entry is '?', with nothing to check it against.
const Rule rules[] = {
	{AT_NULL, nullptr},
	{AT_IGNORE, check_ignore},
	{AT_EXECFD, nullptr},
	{AT_PHDR, check_phdr},
	{AT_PHENT, check_phent},
	{AT_PHNUM, check_phnum},
	{AT_PAGESZ, check_pagesz},
	{AT_BASE, check_base},
	{AT_FLAGS, check_flags},
	{AT_ENTRY, check_entry},
	{AT_NOTELF, nullptr},
	{AT_UID, check_uid},
	{AT_EUID, check_euid},
	{AT_GID, check_gid},
	{AT_EGID, check_egid},
	{AT_PLATFORM, check_platform},
	{AT_HWCAP, check_hwcap},
	{AT_CLKTCK, check_clktck},
	{AT_FPUCW, nullptr},
	{AT_DCACHEBSIZE, check_dcachebsize},
	{AT_ICACHEBSIZE, nullptr},
	{AT_UCACHEBSIZE, check_ucachebsize},
	{AT_IGNOREPPC, check_ignore},
	{AT_SECURE, check_secure},
	{AT_BASE_PLATFORM, check_base_platform},
	{AT_RANDOM, check_random},
	{AT_HWCAP2, check_hwcap2},
	{AT_RSEQ_FEATURE_SIZE, check_rseq_size},
	{AT_RSEQ_ALIGN, check_rseq_align},
	{AT_HWCAP3, nullptr},
	{AT_HWCAP4, nullptr},
	{AT_EXECFN, check_execfn},
	{AT_SYSINFO, check_sysinfo},
	{AT_SYSINFO_EHDR, check_sysinfo_ehdr},
	{AT_L1I_CACHESHAPE, nullptr},
	{AT_L1D_CACHESHAPE, nullptr},
	{AT_L2_CACHESHAPE, nullptr},
	{AT_L3_CACHESHAPE, nullptr},
	{AT_L1I_CACHESIZE, nullptr},
	{AT_L1I_CACHEGEOMETRY, nullptr},
	{AT_L1D_CACHESIZE, nullptr},
	{AT_L1D_CACHEGEOMETRY, nullptr},
	{AT_L2_CACHESIZE, nullptr},
	{AT_L2_CACHEGEOMETRY, nullptr},
	{AT_L3_CACHESIZE, nullptr},
	{AT_L3_CACHEGEOMETRY, nullptr},
	{AT_ADI_BLKSZ, check_adi_blksz},
	{AT_ADI_NBITS, check_adi_nbits},
	{AT_ADI_UEONADI, nullptr},
	{AT_MINSIGSTKSZ, check_minsigstksz},
};

static const Rule *rule_of(unsigned long type)
{
	for (const Rule &r : rules)
		if (r.type == type)
			return &r;
	return nullptr;
}

// Judges one entry in stages, each adding its own clauses: repeats, whether the type belongs here,
// the type's own check, then the kernel's copy. No stage stops the next, and the worst mark stands
// for the line.
void judge(size_t i, Line &line)
{
	const Entry &e = self.auxv[i];
	// The entries of its type before it: the first says it is there twice,
	// and their count which of the kernel's it is held to.
	size_t nth = 0, first = 0;
	// The increment sits behind the type test, so `nth` counts entries of this type alone, and
	// `first` is set at the first of them. With the type at indexes 2, 5 and 9, judging 9 gives
	// nth 2 and first 2, reported as entry 3 because the report counts from 1.
	for (size_t k = 0; k < i; k++)
		if (self.auxv[k].type == e.type && nth++ == 0)
			first = k;
	if (nth > 0 && e.type != AT_IGNORE && e.type != AT_IGNOREPPC)
		wrong(line, "twice: also entry %zu", first + 1);
	const Type *const type = type_of(e.type);
	const Rule *const rule = rule_of(e.type);
	// A type that has a check gets no "hands no" clause below: checks such as check_dcachebsize()
	// say that themselves where they do not apply.
	const bool checked = rule != nullptr && rule->check != nullptr;
	if (type == nullptr)
		untold(line, "a type Linux does not define");
	else if (self.arch != nullptr && !handed_here(e.type) && e.type != AT_IGNORE && e.type != AT_EXECFD &&
	         !checked)
		untold(line, "Linux's ELF loader hands no %s on %s", type->name, self.arch->name);
	if (type != nullptr && checked)
		rule->check(e.value, line);
	else if (type != nullptr)
		untold(line, "nothing here to check it against");
	// Against the kernel's entry of the same type, the same in order among
	// its repeats: an entry dropped or moved must not make its neighbours wrong.
	const bool same_shape = self.kernel_source != nullptr && self.kernel_entries == self.entries;
	const Entry *theirs = nullptr;
	// `seen` also advances only on a match of type, so the second entry of a type is held to the
	// kernel's second, wherever either stands. With fewer repeats in the kernel's copy `theirs`
	// stays null.
	for (size_t k = 0, seen = 0; k < self.kernel_entries && theirs == nullptr; k++)
		if (self.kernel[k].type == e.type && seen++ == nth)
			theirs = &self.kernel[k];
	if (same_shape && (theirs == nullptr || theirs->value != e.value)) {
		// The kernel's value as the report shows values: a count in decimal.
		char shown[320], value[32], number[24];
		// `value` is left unset when the kernel has no such entry; the branches below that print
		// it are reached only when `theirs` is not null.
		if (theirs != nullptr)
			value_text(theirs->type, theirs->value, value, sizeof value);
		// Known reasons for a difference come first and hold: the interpreter run as the program,
		// limited to the four entries it rewrites, then a loader that laid a new vector. What is
		// left is a contradiction.
		if (self.interp_ran && theirs != nullptr && rewritten_by_interp(e.type))
			hold(line, "%s, run as the program, put it in place of the kernel's %s",
			     quoted(self.interp, shown, sizeof shown), value);
		else if (self.loader_first)
			hold(line, "the kernel's copy describes %s, which ran first and laid this vector",
			     quoted(self.kernel_ran, shown, sizeof shown));
		else if (theirs == nullptr)
			wrong(line, "%s has no %s%s", self.kernel_source, type_name(e.type, number, sizeof number),
			      nth > 0 ? " so many times" : "");
		else
			wrong(line, "%s has %s %s here", self.kernel_source, type_name(e.type, number, sizeof number), value);
	}
}

// The release from which Linux hands the type to every program here, or null.
static const Since *since_here(const Type &t)
{
	// The list ends at a null `arch`. A null result means that no release is known from which the
	// type is certain, so its absence cannot be called wrong on that ground.
	for (const Since *s = t.since; s != nullptr && s->arch != nullptr; s++)
		if (strcmp(s->arch, self.arch->name) == 0)
			return s;
	return nullptr;
}

// Linux hands the rseq pair only where it is built with rseq (CONFIG_RSEQ),
// whose system call then answers anything but ENOSYS: EINVAL for no area.
static bool has_rseq()
{
#ifdef SYS_rseq
	// errno is read only after a nonzero result, when the call has set it.
	return syscall(SYS_rseq, nullptr, 0, 0, 0) == 0 || errno != ENOSYS;
#else
	// Built without the call's number, this answers no, and judge_missing() then excuses the
	// absence of the rseq pair.
	return false;
#endif
}

static bool running_since(const Since &s)
{
	const unsigned *const r = self.release;
	// The minor number counts only when the majors are equal: 6.1 is later than 5.19 although 1 is
	// less than 19.
	return r[0] > s.major || (r[0] == s.major && r[1] >= s.minor);
}

static void judge_missing(unsigned long type, bool always, Line &line)
{
	// Not tested for null, so every type in the lists of handed types must also be in the table of
	// types.
	const Type *const t = type_of(type);
	const Since *const since = since_here(*t);
	// Only wrong() can replace this mark: an untold() would leave '-' standing, as '?' is set over
	// ' ' alone. The chain below goes from the surest ground to the weakest, and the rseq case
	// must precede the general release test, which would call the pair's absence wrong even
	// without the system call.
	line.mark = '-';
	// hold() keeps the '-'.
	if (always && type == AT_BASE && self.interp == nullptr)
		hold(line, "%s", t->absent);
	else if (always)
		wrong(line, "Linux's ELF loader hands it to every program");
	else if (type == AT_HWCAP2 && self.arch->hwcap2_fsgsbase != 0 &&
	         cpu::feature(AT_HWCAP2, self.arch->hwcap2_fsgsbase, false).has == cpu::Has::yes)
		wrong(line, "rdfsbase runs, so Linux hands it with fsgsbase");
	else if ((type == AT_RSEQ_FEATURE_SIZE || type == AT_RSEQ_ALIGN) && since != nullptr &&
	         running_since(*since) && !has_rseq())
		hold(line, "no rseq system call here (ENOSYS), and Linux hands the pair only with it");
	else if (since != nullptr && running_since(*since))
		wrong(line, "Linux %u.%u and later hand it to every %s program; this kernel is %u.%u", since->major,
		      since->minor, self.arch->name, self.release[0], self.release[1]);
	else
		hold(line, "%s", t->absent != nullptr ? t->absent : "not handed here");
}

void for_each_missing(void (*fn)(unsigned long type, void *arg), void *arg)
{
	// self.arch must not be null, which main() tests first. The lists end with 0, and a type
	// standing in two of them would be reported twice. main() makes this pass once to fit the
	// columns and once to report, so both must visit the same types.
	for (const unsigned long *list : {handed_everywhere, self.arch->always, self.arch->sometimes})
		for (const unsigned long *t = list; *t != 0; t++)
			if (find(*t) == nullptr)
				fn(*t, arg);
}

void judge_missing(unsigned long type, Line &line)
{
	// for_each_missing() draws types from the three lists alone, so one that is not in `sometimes`
	// is one that every program gets.
	judge_missing(type, !in(type, self.arch->sometimes), line);
}
