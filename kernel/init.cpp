// auxv-init: the init of scripts/kernels' initramfs; runs the programs under a real kernel and reports.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/reboot.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Every line the host reads starts so; the console mixes in the kernel's own.
const char tag[] = "@auxv";

// Linux keeps at most AT_VECTOR_SIZE words; a page holds any of its copies.
const size_t most = 4096;

char *environment[] = {const_cast<char *>("PATH=/bin"), nullptr};

// The whole of a file, up to size bytes; -1 when it cannot be read.
long slurp(const char *path, char *buf, size_t size)
{
	const int fd = open(path, O_RDONLY);
	if (fd < 0)
		return -1;
	size_t got = 0;
	for (;;) {
		const ssize_t n = read(fd, buf + got, size - got);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0) {
			close(fd);
			return n < 0 ? -1 : static_cast<long>(got);
		}
		got += static_cast<size_t>(n);
		if (got == size) {
			close(fd);
			return static_cast<long>(got);
		}
	}
}

void report_status(const char *name, int status)
{
	if (WIFEXITED(status))
		printf("%s %s exit %d\n", tag, name, WEXITSTATUS(status));
	else if (WIFSIGNALED(status))
		printf("%s %s signal %d %s\n", tag, name, WTERMSIG(status), strsignal(WTERMSIG(status)));
	else if (WIFSTOPPED(status))
		printf("%s %s stopped %d %s\n", tag, name, WSTOPSIG(status), strsignal(WSTOPSIG(status)));
	else
		printf("%s %s status %#x\n", tag, name, static_cast<unsigned>(status));
}

// Appends to out what print-auxv would print for the vector at words:
// the listing, or with bytes the dump. Returns the number of entries.
size_t expect(const unsigned long *words, size_t count, bool bytes, char *out, size_t size)
{
	size_t used = 0, entries = 0;
	out[0] = '\0';
	for (size_t i = 0; i + 1 < count && words[i] != 0; i += 2, entries++) {
		if (bytes) {
			const signed char *const b = reinterpret_cast<const signed char *>(words + i);
			for (size_t k = 0; k < 2 * sizeof *words && used < size; k++)
				used += static_cast<size_t>(snprintf(out + used, size - used, " %d", b[k]));
			if (used < size)
				used += static_cast<size_t>(snprintf(out + used, size - used, "\n"));
		} else if (used < size) {
			used += static_cast<size_t>(snprintf(out + used, size - used, "%lu %lu\n", words[i], words[i + 1]));
		}
	}
	return entries;
}

// The line (from 1) where two texts first differ, 0 when they are the same.
size_t first_difference(const char *a, const char *b)
{
	size_t line = 1;
	for (; *a == *b; a++, b++) {
		if (*a == '\0')
			return 0;
		if (*a == '\n')
			line++;
	}
	return line;
}

// /bin/NAME into `path`; false, said, when it is not there.
bool present(const char *name, char (&path)[64])
{
	snprintf(path, sizeof path, "/bin/%s", name);
	if (access(path, X_OK) == 0)
		return true;
	printf("%s %s absent\n", tag, name);
	return false;
}

// fork, with what is printed so far out first; -1, said, when it fails.
pid_t start(const char *name)
{
	fflush(stdout);
	const pid_t pid = fork();
	if (pid < 0)
		printf("%s %s fork: %s\n", tag, name, strerror(errno));
	return pid;
}

// Runs print-auxv stopped at its exec, reads the kernel's copy of its vector
// there, and compares the listing and the dump with it byte for byte.
void prove(const char *name, bool show)
{
	char path[64], out[64], err[64];
	if (!present(name, path))
		return;
	snprintf(out, sizeof out, "/tmp/%s.out", name);
	snprintf(err, sizeof err, "/tmp/%s.err", name);
	const pid_t pid = start(name);
	if (pid < 0)
		return;
	if (pid == 0) {
		char *const argv[] = {path, out, err, nullptr};
		ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
		execve(path, argv, environment);
		printf("%s %s execve: %s\n", tag, name, strerror(errno));
		fflush(stdout);
		_exit(127);
	}
	static unsigned long words[most / sizeof(unsigned long)];
	int status = 0;
	if (waitpid(pid, &status, 0) != pid) {
		printf("%s %s waitpid: %s\n", tag, name, strerror(errno));
		return;
	}
	if (!WIFSTOPPED(status) || WSTOPSIG(status) != SIGTRAP) {
		printf("%s %s did not stop at its exec\n", tag, name);
		report_status(name, status);
		// Stopped by another signal, it stays traced and stopped for good.
		if (WIFSTOPPED(status)) {
			kill(pid, SIGKILL);
			if (waitpid(pid, &status, 0) == pid)
				report_status(name, status);
		}
		return;
	}
	char proc[64];
	snprintf(proc, sizeof proc, "/proc/%d/auxv", static_cast<int>(pid));
	const long got = slurp(proc, reinterpret_cast<char *>(words), sizeof words);
	const int saved = errno;
	ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
	if (waitpid(pid, &status, 0) != pid)
		status = -1;
	report_status(name, status);
	if (got < 0) {
		printf("%s %s %s: %s\n", tag, name, proc, strerror(saved));
		return;
	}

	static char listing[most * 2], dump[most * 8], text[most * 8];
	const size_t count = static_cast<size_t>(got) / sizeof *words;
	const size_t entries = expect(words, count, false, listing, sizeof listing);
	expect(words, count, true, dump, sizeof dump);
	if (show) {
		for (size_t i = 0; i < 2 * entries; i += 2)
			printf("%s vector %lu %lu\n", tag, words[i], words[i + 1]);
	}
	const char *const kinds[] = {"listing", "dump"};
	const char *const files[] = {out, err};
	const char *const wanted[] = {listing, dump};
	for (int k = 0; k < 2; k++) {
		const long n = slurp(files[k], text, sizeof text - 1);
		if (n < 0) {
			printf("%s %s %s unreadable: %s\n", tag, name, kinds[k], strerror(errno));
			continue;
		}
		text[n] = '\0';
		const size_t line = first_difference(text, wanted[k]);
		if (line == 0)
			printf("%s %s %s same %zu\n", tag, name, kinds[k], entries);
		else
			printf("%s %s %s differs at line %zu\n", tag, name, kinds[k], line);
	}
}

// Runs auxv-check and passes on each line it writes, tagged.
void check(const char *name)
{
	char path[64];
	if (!present(name, path))
		return;
	int ends[2];
	if (pipe(ends) != 0) {
		printf("%s %s pipe: %s\n", tag, name, strerror(errno));
		return;
	}
	const pid_t pid = start(name);
	if (pid < 0) {
		close(ends[0]);
		close(ends[1]);
		return;
	}
	if (pid == 0) {
		char *const argv[] = {path, nullptr};
		dup2(ends[1], 1);
		dup2(ends[1], 2);
		close(ends[0]);
		close(ends[1]);
		execve(path, argv, environment);
		printf("execve: %s\n", strerror(errno));
		fflush(stdout);
		_exit(127);
	}
	close(ends[1]);
	FILE *const from = fdopen(ends[0], "r");
	if (from == nullptr) {
		printf("%s %s fdopen: %s\n", tag, name, strerror(errno));
		close(ends[0]);
	}
	char line[512];
	while (from != nullptr && fgets(line, sizeof line, from) != nullptr) {
		line[strcspn(line, "\n")] = '\0';
		printf("%s %s| %s\n", tag, name, line);
	}
	if (from != nullptr)
		fclose(from);
	int status;
	if (waitpid(pid, &status, 0) != pid)
		status = -1;
	report_status(name, status);
}

} // namespace

int main()
{
	// The console is a serial line: each line whole, as soon as it is written.
	setvbuf(stdout, nullptr, _IOLBF, 0);
	mkdir("/proc", 0555);
	mkdir("/tmp", 01777);
	if (mount("proc", "/proc", "proc", 0, nullptr) != 0)
		printf("%s error mount /proc: %s\n", tag, strerror(errno));
	utsname u;
	if (uname(&u) == 0)
		printf("%s kernel %s %s\n", tag, u.release, u.machine);
	prove("print-auxv", true);
	prove("print-auxv-static", false);
	check("auxv-check");
	check("auxv-check-static");
	printf("%s end\n", tag);
	fflush(stdout);
	sync();
	reboot(RB_POWER_OFF);
	// Where power-off is not there, init's end panics the kernel, and
	// panic=-1 with qemu's -no-reboot ends the machine as well.
	printf("%s poweroff: %s\n", tag, strerror(errno));
	return 1;
}
