// Test-only preloaded library: start-up code that meddles before main, as
// a sandbox's or a tool's constructor may, chosen by AUXV_MEDDLE:
//   clear-environ0   clears the first environment slot in place
//   own-argv0        points argv[0] at a string of its own and unsets every variable
//   replace:NEW:OLD  renames NEW over OLD (an upgrade during the run)
//   empty-auxv       makes /proc/self/auxv open as an empty file
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char **environ;

namespace {

const char *meddling()
{
	const char *const m = getenv("AUXV_MEDDLE");
	return m != nullptr ? m : "";
}

__attribute__((constructor)) void meddle(int, char **argv, char **envp)
{
	const char *const m = meddling();
	if (strcmp(m, "clear-environ0") == 0 && envp[0] != nullptr) {
		envp[0] = nullptr;
	} else if (strcmp(m, "own-argv0") == 0) {
		static char own[] = "meddled";
		argv[0] = own;
		while (environ[0] != nullptr) {
			const size_t name = strcspn(environ[0], "=");
			char copy[256];
			snprintf(copy, sizeof copy, "%.*s", static_cast<int>(name), environ[0]);
			unsetenv(copy);
		}
	} else if (strncmp(m, "replace:", 8) == 0) {
		char paths[4096];
		snprintf(paths, sizeof paths, "%s", m + 8);
		char *const old = strchr(paths, ':');
		if (old != nullptr) {
			*old = '\0';
			rename(paths, old + 1);
		}
	}
}

} // namespace

// Only this one path is served otherwise; every other open goes on. A
// build with 64-bit file offsets calls open64.
namespace {

using Open = int (*)(const char *, int, ...);

int served(Open next, const char *path, int flags, va_list ap)
{
	const mode_t mode = flags & (O_CREAT | O_TMPFILE) ? va_arg(ap, mode_t) : 0;
	if (strcmp(meddling(), "empty-auxv") == 0 && strcmp(path, "/proc/self/auxv") == 0)
		return memfd_create("empty-auxv", MFD_CLOEXEC);
	return next(path, flags, mode);
}

} // namespace

extern "C" int open(const char *path, int flags, ...)
{
	static const Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
	va_list ap;
	va_start(ap, flags);
	const int fd = served(next, path, flags, ap);
	va_end(ap);
	return fd;
}

extern "C" int open64(const char *path, int flags, ...)
{
	static const Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open64"));
	va_list ap;
	va_start(ap, flags);
	const int fd = served(next, path, flags, ap);
	va_end(ap);
	return fd;
}
