// Starts the programs under test the way their users do, and gathers what they wrote.
#include "launch.hpp"

#include "built.hpp"
#include "codec.hpp"
#include "files.hpp"

#include <elf.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace harness {

std::string setting(const char *name, const char *fallback)
{
	const char *const value = getenv(name);
	return value != nullptr && *value != '\0' ? value : fallback;
}

[[noreturn]] void fail(const std::string &what)
{
	throw std::runtime_error(what + ": " + strerror(errno));
}

namespace {

const std::string &shim()
{
	static const std::string path = setting("PRINT_AUXV_SHIM", built::shim);
	return path;
}

const std::vector<std::string> &emulator()
{
	static const std::vector<std::string> command = [] {
		std::vector<std::string> words;
		if (const char *const value = getenv("PRINT_AUXV_EMULATOR")) {
			std::istringstream in(value);
			for (std::string word; in >> word;)
				words.push_back(word);
		} else {
			for (const char *const *w = built::emulator; *w != nullptr; w++)
				words.emplace_back(*w);
		}
		return words;
	}();
	return command;
}

std::string drain(int fd)
{
	std::string text;
	char buf[4096];
	for (;;) {
		const ssize_t n = read(fd, buf, sizeof buf);
		if (n > 0)
			text.append(buf, static_cast<size_t>(n));
		else if (n == 0 || errno != EINTR)
			break;  // EOF, or EIO once a terminal's last slave is closed
	}
	return text;
}

// Reads two pipes to their ends at once, so that neither writer waits on the other.
void drain_both(const int ends[2], Outcome &o)
{
	pollfd polled[2] = {{ends[0], POLLIN, 0}, {ends[1], POLLIN, 0}};
	for (int open = 2; open > 0;) {
		if (poll(polled, 2, -1) < 0) {
			if (errno == EINTR)
				continue;
			fail("poll");
		}
		for (int i = 0; i < 2; i++) {
			if (polled[i].fd < 0 || polled[i].revents == 0)
				continue;
			char buf[4096];
			const ssize_t n = read(polled[i].fd, buf, sizeof buf);
			if (n > 0) {
				(i == 0 ? o.out : o.err).append(buf, static_cast<size_t>(n));
			} else if (n == 0 || errno != EINTR) {
				close(polled[i].fd);
				polled[i].fd = -1;
				open--;
			}
		}
	}
}

std::string contents(int fd)
{
	lseek(fd, 0, SEEK_SET);
	return drain(fd);
}

int capture(const char *name)
{
	const int fd = memfd_create(name, MFD_CLOEXEC);
	if (fd < 0)
		fail("memfd_create");
	return fd;
}

std::vector<char *> pointers(std::vector<std::string> &strings)
{
	std::vector<char *> ptrs;
	for (std::string &s : strings)
		ptrs.push_back(s.data());
	ptrs.push_back(nullptr);
	return ptrs;
}

} // namespace

const std::string &executable()
{
	static const std::string path = setting("PRINT_AUXV", built::executable);
	return path;
}

const std::string &checker()
{
	static const std::string path = setting("PRINT_AUXV_CHECK", built::checker);
	return path;
}

const std::string &setenv_library()
{
	static const std::string path = setting("PRINT_AUXV_SETENV", built::setenv_library);
	return path;
}

const elf::File &elf_of_executable()
{
	static const elf::File file = elf::read(executable());
	return file;
}

const Layout &layout()
{
	static const Layout l{elf_of_executable().identity.elf_class == ELFCLASS64 ? 8u : 4u,
	                      elf_of_executable().identity.data == ELFDATA2MSB};
	return l;
}

bool emulated()
{
	return !emulator().empty();
}

static unsigned long long from_environment(const char *name, unsigned long long fallback)
{
	const char *const v = getenv(name);
	return v != nullptr && *v != '\0' ? strtoull(v, nullptr, 0) : fallback;
}

std::uint64_t campaign_seed()
{
	return from_environment("PRINT_AUXV_CAMPAIGN_SEED", 1);
}

// Under an emulator each run costs a translation of its own: fewer there.
unsigned campaign_runs()
{
	return static_cast<unsigned>(from_environment("PRINT_AUXV_CAMPAIGN_RUNS", emulated() ? 6 : 40));
}

std::string campaign_case(unsigned run)
{
	return "PRINT_AUXV_CAMPAIGN_SEED=" + std::to_string(campaign_seed()) + ", case " + std::to_string(run);
}

bool via_qemu()
{
	// The build decides, where it registers the suite's runs.
	static const bool qemu = setting("PRINT_AUXV_EMULATOR_IS_QEMU", built::emulator_is_qemu) == "1";
	return emulated() && qemu;
}

const char *why_no_shim()
{
	if (!elf_of_executable().interpreter)
		return "a static executable takes no preloaded library, so no made-up vector";
	// Anything but qemu-user would load the guest's library into itself too.
	if (emulated() && !via_qemu())
		return "this emulator cannot preload a library into the guest alone";
	return nullptr;
}

bool preloadable()
{
	return why_no_shim() == nullptr;
}

namespace {

bool shimmed(const Launch &launch)
{
	return !launch.vector.empty() || !launch.edit.empty() || !launch.euid.empty();
}

// What LD_PRELOAD is to hold for the program alone: the shim, the launch's own.
std::string preloads(const Launch &launch)
{
	std::string list = shimmed(launch) ? shim() : "";
	if (!launch.preload.empty())
		list += (list.empty() ? "" : ":") + launch.preload;
	return list;
}

// The command line, wrapper and emulator first; `path` is what to exec.
std::vector<std::string> command(const Launch &launch, std::string &path)
{
	// qemu-user keeps the guest's environment apart from its own.
	const bool qemu = via_qemu();
	std::vector<std::string> argv = launch.wrapper;
	// The shim goes to the program alone, not to a wrapper or an emulator.
	const std::string preload = preloads(launch);
	if (!preload.empty() && !qemu && !launch.wrapper.empty())
		argv.insert(argv.end(), {"env", "LD_PRELOAD=" + preload});
	argv.insert(argv.end(), emulator().begin(), emulator().end());
	if (!preload.empty() && qemu)
		argv.insert(argv.end(), {"-E", "LD_PRELOAD=" + preload});
	const std::string program = launch.program.empty() ? executable() : launch.program;
	if (!launch.argv0.empty()) {
		if (qemu)
			argv.insert(argv.end(), {"-0", launch.argv0});
		else if (!argv.empty())
			throw std::runtime_error("argv[0] can be set only for a program run directly or under qemu-user");
	}
	path = argv.empty() ? program : argv[0];
	argv.push_back(launch.argv0.empty() || qemu ? program : launch.argv0);
	argv.insert(argv.end(), launch.args.begin(), launch.args.end());
	return argv;
}

// The environment, with what the shim is to lay.
std::vector<std::string> environment(const Launch &launch)
{
	std::vector<std::string> env = launch.env;
	// A wrapper such as strace traces, and LeakSanitizer cannot run traced.
	if (!launch.wrapper.empty())
		env.push_back("ASAN_OPTIONS=detect_leaks=0");
	if (!launch.vector.empty()) {
		std::string words;
		for (const std::uint64_t w : launch.vector)
			words += (words.empty() ? "" : " ") + std::to_string(w);
		env.push_back("AUXV_SHIM_WORDS=" + words);
		env.push_back("AUXV_SHIM_ENVC=" + std::to_string(launch.envc));
	}
	if (!launch.gone.empty())
		env.push_back("AUXV_SHIM_GONE=" + launch.gone);
	if (launch.as_the_kernel)
		env.push_back("AUXV_SHIM_LAYOUT=kernel");
	if (!launch.laid.empty())
		env.push_back("AUXV_SHIM_LAID=" + launch.laid);
	if (!launch.edit.empty())
		env.push_back("AUXV_SHIM_EDIT=" + launch.edit);
	if (!launch.euid.empty())
		env.push_back("AUXV_SHIM_EUID=" + launch.euid);
	if (!preloads(launch).empty() && !via_qemu() && launch.wrapper.empty())
		env.push_back("LD_PRELOAD=" + preloads(launch));
	return env;
}

// What the child's standard output and error lead to, and the parent's ends.
struct Wires {
	int fds[2] = {-1, -1};   // the child's standard output and error; -1: closed
	bool full = false;       // standard error onto /dev/full
	int shared = -1;         // the parent's end of a pipe or terminal both lead to
	int ends[2] = {-1, -1};  // the parent's ends of two pipes
	int gone = -1;           // which of fds is a pipe with no reader
};

int pipe_ends(int p[2])
{
	if (pipe2(p, O_CLOEXEC) != 0)
		fail("pipe2");
	return p[0];
}

Wires wire(Wiring wiring)
{
	Wires w;
	int p[2];
	switch (wiring) {
	case Wiring::Apart:
		w.fds[0] = capture("stdout");
		w.fds[1] = capture("stderr");
		break;
	case Wiring::StdoutClosed:
		w.fds[1] = capture("stderr");
		break;
	case Wiring::StderrFull:
		w.full = true;
		w.fds[0] = capture("stdout");
		break;
	case Wiring::StderrClosed:
		w.fds[0] = capture("stdout");
		break;
	case Wiring::StdoutReaderGone:
	case Wiring::StderrReaderGone:
		w.gone = wiring == Wiring::StdoutReaderGone ? 0 : 1;
		close(pipe_ends(p));
		w.fds[w.gone] = p[1];
		w.fds[1 - w.gone] = capture(w.gone == 0 ? "stderr" : "stdout");
		break;
	case Wiring::Pipes:
		for (int i = 0; i < 2; i++) {
			w.ends[i] = pipe_ends(p);
			w.fds[i] = p[1];
		}
		break;
	case Wiring::OnePipe:
		w.shared = pipe_ends(p);
		w.fds[0] = w.fds[1] = p[1];
		break;
	case Wiring::Terminal: {
		w.shared = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
		if (w.shared < 0 || grantpt(w.shared) != 0 || unlockpt(w.shared) != 0)
			fail("posix_openpt");
		const int slave = open(ptsname(w.shared), O_RDWR | O_NOCTTY | O_CLOEXEC);
		termios raw;
		if (slave < 0 || tcgetattr(slave, &raw) != 0)
			fail("open pty slave");
		cfmakeraw(&raw);  // no \n to \r\n: the bytes arrive as written
		tcsetattr(slave, TCSANOW, &raw);
		w.fds[0] = w.fds[1] = slave;
		break;
	}
	}
	return w;
}

// Forks and execs; the child sets up its streams, directory and limits first.
pid_t start(const Launch &launch, const std::string &path, std::vector<std::string> argv,
            std::vector<std::string> env, const Wires &w)
{
	std::vector<char *> cargv = pointers(argv);
	std::vector<char *> cenv = pointers(env);
	const pid_t pid = fork();
	if (pid < 0)
		fail("fork");
	if (pid != 0)
		return pid;
	if (w.fds[0] >= 0)
		dup2(w.fds[0], 1);
	else
		close(1);
	if (w.full) {
		const int full = open("/dev/full", O_WRONLY);
		dup2(full, 2);
		close(full);
	} else if (w.fds[1] >= 0) {
		dup2(w.fds[1], 2);
	} else {
		close(2);
	}
	if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0)
		_exit(126);
	if (launch.file_size_limit >= 0) {
		const rlim_t size = static_cast<rlim_t>(launch.file_size_limit);
		const rlimit limit{size, size};
		if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
			_exit(126);
	}
	if (launch.enosys >= 0) {
		sock_filter code[] = {
			BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
			BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(launch.enosys), 0, 1),
			BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
			BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
		};
		const sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof *code), code};
		if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
			_exit(126);
	}
	if (launch.alarm > 0)
		alarm(launch.alarm);
	if (launch.trace || launch.lay)
		ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
	execvpe(path.c_str(), cargv.data(), cenv.data());
	_exit(127);
}

// Writes launch.lay's words over the vector on the stopped child's stack,
// found there as the bytes of the kernel's copy; the environment's pointers
// lie right in front of it.
Words lay_over(pid_t pid, const Launch &launch, const std::string &copy, size_t envc)
{
	std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
	unsigned long long low = 0, high = 0;
	for (std::string line; std::getline(maps, line);)
		if (line.size() > 7 && line.compare(line.size() - 7, 7, "[stack]") == 0)
			sscanf(line.c_str(), "%llx-%llx", &low, &high);
	if (high <= low)
		throw std::runtime_error("traced child has no [stack] in its maps");
	struct Mem {
		int fd;
		~Mem() { close(fd); }
	} const mem{open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDWR | O_CLOEXEC)};
	if (mem.fd < 0)
		fail("open /proc/PID/mem");
	std::string stack(high - low, '\0');
	// A 32-bit stack lies above 2 GiB, past a 32-bit off_t.
	if (pread64(mem.fd, stack.data(), stack.size(), static_cast<off64_t>(low)) != static_cast<ssize_t>(stack.size()))
		fail("read the traced child's stack");

	Stack s;
	s.kernel = entries(copy);
	s.kernel.insert(s.kernel.end(), {0, 0});
	const std::string kernel = image(s.kernel);
	const size_t at = stack.find(kernel);
	const unsigned word = layout().word;
	if (at == std::string::npos || stack.find(kernel, at + 1) != std::string::npos || at < (envc + 1) * word ||
	    field(stack, at - word, word) != 0)
		throw std::runtime_error("the kernel's vector is not once on the stack, behind the environment");
	for (size_t i = 0; i < envc; i++)
		s.env.push_back(field(stack, at - (envc + 1 - i) * word, word));

	const Words laid = launch.lay(s);
	const std::string bytes = image(laid);
	if (bytes.size() > kernel.size())
		throw std::runtime_error("more words to lay than the kernel laid");
	if (pwrite64(mem.fd, bytes.data(), bytes.size(), static_cast<off64_t>(low + at)) !=
	    static_cast<ssize_t>(bytes.size()))
		fail("write the traced child's stack");
	return laid;
}

// The kernel's copy of the vector, read while the exec holds the child stopped
// before its first instruction, and what was laid over it then.
void at_exec(pid_t pid, const Launch &launch, size_t envc, Outcome &o)
{
	int status;
	if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status) || WSTOPSIG(status) != SIGTRAP)
		throw std::runtime_error("traced child did not stop at its exec");
	std::ifstream auxv("/proc/" + std::to_string(pid) + "/auxv", std::ios::binary);
	o.kernel.assign(std::istreambuf_iterator<char>(auxv), {});
	try {
		if (launch.lay)
			o.laid = lay_over(pid, launch, o.kernel, envc);
	} catch (...) {
		kill(pid, SIGKILL);
		ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
		waitpid(pid, &status, 0);
		throw;
	}
	ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
}

// What reached the streams, once the child has exited.
void collect(pid_t pid, Wires &w, Outcome &o)
{
	if (w.gone >= 0) {
		close(w.fds[w.gone]);
		w.fds[w.gone] = -1;
	}
	if (w.shared >= 0) {
		close(w.fds[0]);
		o.out = drain(w.shared);
		close(w.shared);
		w.fds[0] = w.fds[1] = -1;
	}
	if (w.ends[0] >= 0) {
		close(w.fds[0]);
		close(w.fds[1]);
		w.fds[0] = w.fds[1] = -1;
		drain_both(w.ends, o);
	}
	int status;
	if (waitpid(pid, &status, 0) != pid)
		fail("waitpid");
	o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	for (int i = 0; i < 2; i++)
		if (w.fds[i] >= 0) {
			(i == 0 ? o.out : o.err) = contents(w.fds[i]);
			close(w.fds[i]);
		}
}

} // namespace

Outcome run(const Launch &launch)
{
	std::string path;
	std::vector<std::string> argv = command(launch, path);
	if (launch.lay && (!launch.wrapper.empty() || emulated()))
		throw std::runtime_error("a vector can be laid at the exec only of a program run directly");
	Wires wires = wire(launch.wiring);
	std::vector<std::string> env = environment(launch);
	const size_t envc = env.size();
	const pid_t pid = start(launch, path, std::move(argv), std::move(env), wires);
	Outcome o;
	if (launch.trace || launch.lay)
		at_exec(pid, launch, envc, o);
	collect(pid, wires, o);
	return o;
}

} // namespace harness
