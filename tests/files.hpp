// Files the suite reads, writes and removes.
#pragma once

#include <string>

namespace harness {

std::string slurp(const std::string &path);
bool exists(const std::string &path);
void spill(const std::string &path, const std::string &text);
// A Unix socket bound at `path`: its descriptor, which the caller closes.
int bound_socket(const std::string &path);

// A fresh directory, removed with everything in it.
class TempDir {
public:
	TempDir();
	~TempDir();
	TempDir(const TempDir &) = delete;
	TempDir &operator=(const TempDir &) = delete;
	std::string operator/(const std::string &name) const { return path_ + "/" + name; }
	const std::string &path() const { return path_; }

private:
	std::string path_;
};

} // namespace harness
