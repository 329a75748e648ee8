// What files the vector names hold, opened only when they are regular files.
#include "files.hpp"

#include "evidence.hpp"
#include "memory.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// More program headers than any executable of this project has: a file
// whose header says more is no copy of this one.
constexpr unsigned phdrs_max = 64;

const char *kind_of(mode_t mode)
{
	switch (mode & S_IFMT) {
	case S_IFIFO: return "a FIFO";
	case S_IFCHR: return "a character device";
	case S_IFBLK: return "a block device";
	case S_IFSOCK: return "a socket";
	case S_IFDIR: return "a directory";
	}
	return "not a regular file";
}

// Whether the open file holds the same ELF header and program headers as are mapped.
bool same_headers(int fd)
{
	Ehdr eh;
	bool same = pread(fd, &eh, sizeof eh, 0) == sizeof eh && memcmp(&eh, self.ehdr, sizeof eh) == 0;
	// The same header as the mapped one, so e_phnum is this executable's.
	static Phdr ph[phdrs_max];
	const size_t size = same ? eh.e_phnum * sizeof(Phdr) : 0;
	return same && eh.e_phnum <= phdrs_max &&
	       pread(fd, ph, size, static_cast<off_t>(eh.e_phoff)) == static_cast<ssize_t>(size) &&
	       memcmp(ph, self.phdr, size) == 0;
}

// Linux names an executable that is no longer on disk "PATH (deleted)" in
// /proc/self/exe: then a file at its old name is another one.
Verdict gone_or(Holds otherwise)
{
	static char exe[PATH_MAX + 32];
	const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
	const char deleted[] = " (deleted)";
	if (n > static_cast<ssize_t>(sizeof deleted - 1)) {
		exe[n] = '\0';
		if (strcmp(exe + n - (sizeof deleted - 1), deleted) == 0)
			return {Holds::replaced, exe};
	}
	return {otherwise, nullptr};
}

} // namespace

Verdict holds_this(const char *path)
{
	struct stat st;
	if (stat(path, &st) != 0)
		return errno == ENOENT || errno == ENOTDIR ? gone_or(Holds::no) : Verdict{Holds::unknown, nullptr};
	if (!S_ISREG(st.st_mode))
		return {Holds::not_a_file, kind_of(st.st_mode)};
	// What it names may change between the look and the open: the open must
	// not wait, nor take a terminal, and what it opened is looked at again.
	const int fd = open_above(path, O_NONBLOCK | O_NOCTTY);
	if (fd < 0)
		return {Holds::unknown, nullptr};
	struct stat opened;
	if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != st.st_dev ||
	    opened.st_ino != st.st_ino) {
		close(fd);
		errno = ESTALE;
		return {Holds::unknown, nullptr};
	}
	// The file the maps show this executable mapped from, where they tell:
	// a stacked file system may show the file beneath, so a file that
	// differs is read too.
	const bool same_file = self.own_inode != 0 && major(opened.st_dev) == self.own_major &&
	                       minor(opened.st_dev) == self.own_minor && opened.st_ino == self.own_inode;
	const bool same = same_file || same_headers(fd);
	close(fd);
	return same ? Verdict{Holds::yes, nullptr} : gone_or(Holds::no);
}

int descriptor_named(const char *path)
{
	for (const char *prefix : {"/dev/fd/", "/proc/self/fd/"}) {
		const size_t n = strlen(prefix);
		if (strncmp(path, prefix, n) != 0 || path[n] < '0' || path[n] > '9')
			continue;
		char *end;
		const long fd = strtol(path + n, &end, 10);
		if ((*end == '\0' || *end == '/') && fd >= 0 && fd < INT_MAX)
			return static_cast<int>(fd);
	}
	return -1;
}
