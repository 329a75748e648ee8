// Files the suite reads, writes and removes.
#include "files.hpp"

#include "launch.hpp"

#include <ftw.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace harness {

std::string slurp(const std::string &path)
{
	// Read whole, not a character at a time: a static executable is a
	// megabyte, and the suite may run unoptimised under an emulator.
	std::ifstream in(path, std::ios::binary);
	std::ostringstream content;
	content << in.rdbuf();
	return content.str();
}

int bound_socket(const std::string &path)
{
	sockaddr_un addr = {};
	addr.sun_family = AF_UNIX;
	snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
	const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
	if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
		fail("bind " + path);
	return fd;
}

bool exists(const std::string &path)
{
	return access(path.c_str(), F_OK) == 0;
}

void spill(const std::string &path, const std::string &text)
{
	std::ofstream(path, std::ios::binary) << text;
}

TempDir::TempDir()
{
	std::string name = setting("TMPDIR", "/tmp") + "/print-auxv-test.XXXXXX";
	if (mkdtemp(name.data()) == nullptr)
		fail("mkdtemp");
	path_ = name;
}

TempDir::~TempDir()
{
	nftw(path_.c_str(), [](const char *p, const struct stat *, int, FTW *) { return remove(p); },
	     16, FTW_DEPTH | FTW_PHYS);
}

} // namespace harness
