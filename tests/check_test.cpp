// auxv-check on the vector it really got, and on vectors the shim edits to be
// wrong in each way it must catch.
#include "harness.hpp"
#include "report.hpp"

#include "built.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

namespace {

using namespace harness;

// The rows of a table of cases that apply to this build.
template <class Case, size_t N, class Keep>
std::vector<Case> kept(const Case (&table)[N], Keep keep)
{
	std::vector<Case> cases;
	for (const Case &c : table)
		if (keep(c))
			cases.push_back(c);
	return cases;
}

// The vector it was really handed: natively nothing is wrong; under an
// emulator it runs to its end, whatever the emulator got wrong.
enum class Way { Plain, EmptyEnvironment, NoRandomisation, ThroughSymlink, SetUserId, ByItsInterpreter };

struct Real {
	const char *name;
	Way way;
};

class RealVector : public ::testing::TestWithParam<Real> {
protected:
	TempDir tmp;
};

TEST_P(RealVector, NothingIsWrongNativelyAndItRunsToItsEndEverywhere)
{
	Launch launch;
	launch.cwd = tmp.path();
	switch (GetParam().way) {
	case Way::Plain:
		break;
	case Way::EmptyEnvironment:
		launch.env.clear();
		break;
	case Way::NoRandomisation:
		if (system("setarch -R true >/dev/null 2>&1") != 0)
			GTEST_SKIP() << "this host refuses to turn address-space randomisation off";
		launch.wrapper = {"setarch", "-R"};
		break;
	case Way::ThroughSymlink:
		ASSERT_EQ(symlink(checker().c_str(), (tmp / "link").c_str()), 0);
		launch.program = tmp / "link";
		break;
	case Way::ByItsInterpreter: {
		const std::string interp = elf::read(checker()).interpreter_path;
		if (interp.empty())
			GTEST_SKIP() << "a static executable has no interpreter to run it";
		if (emulated())
			GTEST_SKIP() << "an emulator runs the interpreter from its own sysroot";
		launch.wrapper = {interp};
		break;
	}
	case Way::SetUserId: {
		if (geteuid() != 0)
			GTEST_SKIP() << "only root can make a set-user-ID copy owned by another user";
		if (emulated())
			GTEST_SKIP() << "under an emulator the emulator is the executable, and its mode counts";
		struct statvfs fs;
		if (statvfs(tmp.path().c_str(), &fs) != 0 || (fs.f_flag & ST_NOSUID))
			GTEST_SKIP() << tmp.path() << " is mounted nosuid";
		ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
		spill(tmp / "setuid", slurp(checker()));
		ASSERT_EQ(chown((tmp / "setuid").c_str(), 65534, 65534), 0);
		ASSERT_EQ(chmod((tmp / "setuid").c_str(), 04755), 0);
		launch.program = tmp / "setuid";
		break;
	}
	}
	const Report r = check(launch);
	ASSERT_TRUE(r.status == 0 || r.status == 1) << "exit " << r.status << "\n" << shown(r);
	EXPECT_TRUE(sums_up(r));
	EXPECT_EQ(r.err, "");
	if (emulated())
		return;
	EXPECT_EQ(r.status, 0) << shown(r);
	for (const Row &row : r.rows)
		EXPECT_NE(row.mark, '!') << row.line;
	if (GetParam().way == Way::SetUserId) {
		bool secure = false;
		for (const Row &row : r.rows)
			secure |= row.name == "AT_SECURE" && row.mark == ' ' && row.line.find(" 1 ") != std::string::npos;
		EXPECT_TRUE(secure) << shown(r);
	}
}

INSTANTIATE_TEST_SUITE_P(Runs, RealVector,
	::testing::Values(Real{"Plain", Way::Plain}, Real{"EmptyEnvironment", Way::EmptyEnvironment},
	                  Real{"NoRandomisation", Way::NoRandomisation},
	                  Real{"ThroughSymlink", Way::ThroughSymlink}, Real{"SetUserId", Way::SetUserId},
	                  Real{"ByItsInterpreter", Way::ByItsInterpreter}),
	[](const auto &info) { return std::string(info.param.name); });

// Where people start programs: sandboxes, loaders, debuggers, limits and
// closed streams. Each gives the marks it must, nothing of auxv-check's own
// trouble is blamed on the vector, and nothing right is called wrong.
enum class Where {
	FexecveCloseOnExec, FewDescriptors, RoomForAPipeAlone, BlockedSignals, TightAddressSpace, StreamsClosed, ReaderGone,
	EscapedName, Argv0ASymlink, Proot, GdbBatch, LongMaps,
};

struct Environment {
	const char *name;
	Where where;
	int status;                  // its exit status; -1: the closing line's verdict
	const char *type = nullptr;  // a line that must be there, with its mark and what it says
	char mark = ' ';
	const char *says = "";
};

const Environment environments[] = {
	{"FexecveCloseOnExec", Where::FexecveCloseOnExec, 0, "AT_EXECFN", ' ', "was closed at the exec"},
	{"FewDescriptors", Where::FewDescriptors, 0, "AT_EXECFN", ' ', "holds this executable"},
	{"RoomForAPipeAlone", Where::RoomForAPipeAlone, 0, "AT_RANDOM", ' ', ""},
	{"BlockedSignals", Where::BlockedSignals, 0, "AT_MINSIGSTKSZ", ' ', "a signal used"},
	{"TightAddressSpace", Where::TightAddressSpace, 0, "AT_PAGESZ", ' ', "mprotect enforces"},
	{"StreamsClosed", Where::StreamsClosed, 2},
	{"ReaderGone", Where::ReaderGone, 2},
	{"EscapedName", Where::EscapedName, 0, "AT_EXECFN", ' ', "\\n! AT_SECURE 1 \\033[31m\" holds"},
	{"Argv0ASymlink", Where::Argv0ASymlink, 0, "AT_EXECFN", ' ', "holds this executable"},
	{"Proot", Where::Proot, -1},
	{"GdbBatch", Where::GdbBatch, 0},
	{"LongMaps", Where::LongMaps, 0, "AT_RANDOM", ' ', ""},
};

bool installed(const char *tool)
{
	return system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

class StartedWhere : public ::testing::TestWithParam<Environment> {
protected:
	void SetUp() override
	{
		if (emulated())
			GTEST_SKIP() << "these are ways to start a program on the host";
	}
	TempDir tmp;
};

TEST_P(StartedWhere, GivesItsMarksAndBlamesNothingOfItsOwnOnTheVector)
{
	const Environment &e = GetParam();
	const bool is_static = elf::read(checker()).interpreter_path.empty();
	Launch launch;
	launch.cwd = tmp.path();
	// The lines a run may mark '!' here, for what is truly wrong there.
	std::vector<std::string> wrong;
	switch (e.where) {
	case Where::FexecveCloseOnExec:
		launch.wrapper = {"python3", "-c",
			"import os, sys; fd = os.open(sys.argv[1], os.O_RDONLY | os.O_CLOEXEC); os.execve(fd, sys.argv[1:], {})"};
		break;
	case Where::FewDescriptors:
		// Standard input, output, error and one more: no room for a pipe.
		launch.wrapper = {"sh", "-c", "exec 3<&- 4<&- 5<&- 6<&- 7<&- 8<&- 9<&-; exec prlimit --nofile=4 \"$@\"", "sh"};
		break;
	case Where::RoomForAPipeAlone:
		// Two more: a pipe would take both, leaving none for /proc/self/maps.
		launch.wrapper = {"sh", "-c", "exec 3<&- 4<&- 5<&- 6<&- 7<&- 8<&- 9<&-; exec prlimit --nofile=5 \"$@\"", "sh"};
		break;
	case Where::BlockedSignals:
		launch.wrapper = {"python3", "-c",
			"import os, signal, sys; signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGUSR1, signal.SIGURG});"
			" os.execv(sys.argv[1], sys.argv[1:])"};
		break;
	case Where::TightAddressSpace: {
		// The least address space in which it runs to its end: its trials
		// map nothing, so the page size and the signal are still measured.
		for (long limit = 1 << 20; limit < 64 << 20; limit += 128 << 10) {
			Launch tried = launch;
			tried.wrapper = {"prlimit", "--as=" + std::to_string(limit)};
			if (check(tried).closing.rfind("auxv-check: ", 0) == 0) {
				launch = tried;
				break;
			}
		}
		ASSERT_FALSE(launch.wrapper.empty()) << "it never ran to its end under a limit of its address space";
		break;
	}
	case Where::StreamsClosed:
		launch.wrapper = {"sh", "-c", "exec \"$@\" <&-", "sh"};
		launch.wiring = Wiring::StdoutClosed;
		break;
	case Where::ReaderGone:
		launch.wiring = Wiring::StdoutReaderGone;
		break;
	case Where::EscapedName:
		launch.program = tmp / "x\n! AT_SECURE 1 \033[31m";
		ASSERT_EQ(symlink(checker().c_str(), launch.program.c_str()), 0);
		break;
	case Where::Argv0ASymlink:
		ASSERT_EQ(symlink("/bin/sh", (tmp / "sh").c_str()), 0);
		launch.argv0 = tmp / "sh";
		break;
	case Where::Proot:
		if (!installed("proot"))
			GTEST_SKIP() << "no proot here (scripts/setup installs it)";
		launch.wrapper = {"proot"};
		// Its loader hands a static program the address it loaded it at.
		if (is_static)
			wrong = {"AT_BASE"};
		break;
	case Where::GdbBatch:
		if (!installed("gdb"))
			GTEST_SKIP() << "no gdb here (scripts/setup installs it)";
		launch.wrapper = {"gdb", "-q", "-batch", "-ex", "run", "--args"};
		break;
	case Where::LongMaps:
		if (is_static)
			GTEST_SKIP() << "a static executable takes no preloaded library";
		launch.preload = built::maps_library;
		break;
	}
	const Report r = check(launch);
	if (e.status >= 0)
		EXPECT_EQ(r.status, e.status) << shown(r);
	else
		EXPECT_EQ(r.status, wrong.empty() ? 0 : 1) << shown(r);
	if (e.status == 2) {
		EXPECT_NE(r.err.find("auxv-check: standard output: "), std::string::npos) << r.err;
		return;
	}
	EXPECT_EQ(r.closing.rfind("auxv-check: ", 0), 0u) << "no closing line\n" << shown(r);
	for (const Row &row : r.rows) {
		if (row.mark == '!') {
			EXPECT_NE(std::find(wrong.begin(), wrong.end(), row.name), wrong.end()) << row.line;
		}
		// gdb says its own lines in between.
		if (e.where != Where::GdbBatch) {
			EXPECT_TRUE(row.name.rfind("AT_", 0) == 0 || isdigit(static_cast<unsigned char>(row.name[0])))
				<< "a line that is no entry's: " << row.line;
		}
	}
	for (const std::string &type : wrong) {
		bool found = false;
		for (const Row &row : r.rows)
			found |= row.name == type && row.mark == '!';
		EXPECT_TRUE(found) << "no '!' line for " << type << "\n" << shown(r);
	}
	if (e.type != nullptr && handed(e.type)) {
		bool found = false;
		for (const Row &row : r.rows)
			found |= row.name == e.type && row.mark == e.mark && row.line.find(e.says) != std::string::npos;
		EXPECT_TRUE(found) << "no '" << e.mark << "' line for " << e.type << " saying \"" << e.says << "\"\n"
		                   << shown(r);
	}
}

INSTANTIATE_TEST_SUITE_P(Environments, StartedWhere, ::testing::ValuesIn(environments),
	[](const auto &info) { return std::string(info.param.name); });

// Each kind of wrong entry the vector's public faults have shown, laid by the
// shim: its line is '!' and says what contradicts it, and the run exits 1.
enum class Only { Anywhere, X86, X86_64, I386, NotI386, Aarch64, Arm, Ppc, Ppc64, Ppc32, Riscv64, S390x, Sparc64 };

// The one architecture this suite was built for, for the cases of it alone.
Only architecture()
{
#if defined(__aarch64__)
	return Only::Aarch64;
#elif defined(__arm__)
	return Only::Arm;
#elif defined(__powerpc64__)
	return Only::Ppc64;
#elif defined(__powerpc__)
	return Only::Ppc32;
#elif defined(__riscv)
	return Only::Riscv64;
#elif defined(__s390x__)
	return Only::S390x;
#elif defined(__sparc__)
	return Only::Sparc64;
#else
	return Only::Anywhere;
#endif
}

bool of_this_architecture(Only only)
{
	const Only here = architecture();
	return only != Only::Anywhere &&
	       (only == here || (only == Only::Ppc && (here == Only::Ppc64 || here == Only::Ppc32)));
}

struct Fault {
	const char *name;
	std::string edit;      // the shim's edits to the real vector
	const char *type;      // the line that must be '!'
	const char *evidence;  // what that line must say
	const char *needs = nullptr;  // an entry the real vector must have for the case to mean anything
	Only only = Only::Anywhere;
	const char *argv0 = nullptr;
	const char *euid = nullptr;
	const char *qemu_cpu = nullptr;  // the CPU qemu-user is to emulate, whose features the case knows
};

bool applies(Only only)
{
#if defined(__x86_64__)
	return only == Only::Anywhere || only == Only::X86 || only == Only::X86_64 || only == Only::NotI386;
#elif defined(__i386__)
	return only == Only::Anywhere || only == Only::X86 || only == Only::I386;
#else
	return only == Only::Anywhere || only == Only::NotI386 || of_this_architecture(only);
#endif
}

// Past the ELF header of the executable's own word size.
const std::string phoff = sizeof(long) == 8 ? "64" : "52";

const Fault faults[] = {
	{"UidHardCoded", "11=@11+1", "AT_UID", "getuid() is"},
	{"EuidHardCoded", "12=@12+1", "AT_EUID", "geteuid() is"},
	{"GidHardCoded", "13=@13+1", "AT_GID", "getgid() is"},
	{"EgidHardCoded", "14=@14+1", "AT_EGID", "getegid() is"},
	{"SecureNotABoolean", "23=2", "AT_SECURE", "neither 0 nor 1"},
	{"SecureZeroForASetUserIdRun", "", "AT_SECURE", "real and effective ids differ", nullptr, Only::Anywhere,
	 nullptr, "65534"},
	{"PhdrPointsIntoTheInterpreter", "3=@7+" + phoff, "AT_PHDR", "program headers are at"},
	{"PhentWrong", "4=@4+8", "AT_PHENT", "e_phentsize is"},
	{"PhnumWrong", "5=@5+1", "AT_PHNUM", "program headers"},
	{"EntryPointsIntoTheInterpreter", "9=@7+4096", "AT_ENTRY", "entry point is"},
	{"BaseMissing", "7-", "AT_BASE", "missing"},
	{"BaseAPageOff", "7=@7+4096", "AT_BASE", "the C library loaded"},
	{"BaseZero", "7=0", "AT_BASE", "names the interpreter"},
	{"PageSizeOf16KiB", "6=16384", "AT_PAGESZ", "mprotect enforces"},
	{"PageSizeNotAPowerOfTwo", "6=4097", "AT_PAGESZ", "not a power of two"},
	{"PageSizeTwice", "6+@6", "AT_PAGESZ", "twice"},
	{"ClockTicksWrong", "17=1000", "AT_CLKTCK", "USER_HZ on"},
	{"FlagsUnknown", "8=2", "AT_FLAGS", "Linux sets no flag"},
	{"RandomUnmapped", "25=none", "AT_RANDOM", "unreadable"},
	{"RandomHalfZero", "25=zeros:8", "AT_RANDOM", "8 of 16 bytes zero"},
	{"RandomAllZero", "25=zeros:16", "AT_RANDOM", "16 of 16 bytes zero"},
	{"RandomOffTheStack", "25=str:0123456789abcdef", "AT_RANDOM", "not on the initial stack"},
	{"ExecfnUnmapped", "31=none", "AT_EXECFN", "unreadable before its NUL"},
	{"ExecfnWithoutItsNul", "31=unterminated", "AT_EXECFN", "unreadable before its NUL"},
	{"ExecfnAnotherExecutable", "31=str:/bin/sh", "AT_EXECFN", "names no file holding this executable"},
	{"ExecfnHoldsArgv0", "31=argv0", "AT_EXECFN", "names no file holding this executable", nullptr,
	 Only::Anywhere, "renamed-checker"},
	{"ExecfnMissing", "31-", "AT_EXECFN", "missing"},
	{"PlatformMissing", "15-", "AT_PLATFORM", "missing", "AT_PLATFORM"},
	{"PlatformUnmapped", "15=none", "AT_PLATFORM", "unreadable", "AT_PLATFORM"},
	{"PlatformWithoutItsNul", "15=unterminated", "AT_PLATFORM", "unreadable before its NUL", "AT_PLATFORM"},
	{"PlatformUnknown", "15=str:no-such-cpu", "AT_PLATFORM", "\"no-such-cpu\"", "AT_PLATFORM"},
	{"HwcapBeyondTheCpu", "16=0xffffffff", "AT_HWCAP", "without", nullptr, Only::X86},
	{"Hwcap2HidesFsgsbase", "26=@26^2", "AT_HWCAP2", "the CPU also has fsgsbase, which Linux hands here", "AT_HWCAP2",
	 Only::X86_64},
	{"MinsigstkszTooSmall", "51=64", "AT_MINSIGSTKSZ", "a signal used", "AT_MINSIGSTKSZ"},
	{"VdsoUnmapped", "33=none", "AT_SYSINFO_EHDR", "unreadable", "AT_SYSINFO_EHDR"},
	{"VdsoNotAnElfImage", "33=@3", "AT_SYSINFO_EHDR", "no ELF header there", "AT_SYSINFO_EHDR"},
	{"SysinfoOffTheVsyscallEntry", "32=@32+1", "AT_SYSINFO", "__kernel_vsyscall is at", "AT_SYSINFO",
	 Only::I386},
	{"SysinfoHandedToThisProgram", "32+@33", "AT_SYSINFO", "hands no AT_SYSINFO", nullptr, Only::NotI386},
	{"RseqSizeTooSmall", "27=8", "AT_RSEQ_FEATURE_SIZE", "smaller than", "AT_RSEQ_FEATURE_SIZE"},
	{"RseqAlignNotAPowerOfTwo", "28=48", "AT_RSEQ_ALIGN", "not a power of two", "AT_RSEQ_ALIGN"},
	{"ShorterThanTheKernelsCopy", "17-", "AT_NULL", "this vector ends after"},
	{"LongerThanTheKernelsCopy", "99+5", "AT_NULL", "this vector ends after"},
	{"RandomMovedAlongTheStack", "25=@25+1", "AT_RANDOM", "/proc/self/auxv has AT_RANDOM"},
	// A feature claimed that the emulated CPU lacks, on each architecture whose CPU can be asked.
	{"HwcapClaimsSveOfACortexA53", "16=@16^0x400000", "AT_HWCAP", "sve claimed, yet ID_AA64PFR0_EL1.SVE is 0",
	 nullptr, Only::Aarch64, nullptr, nullptr, "cortex-a53"},
	{"Hwcap2ClaimsSmeOfACortexA53", "26=@26^0x800000", "AT_HWCAP2", "sme claimed, yet ID_AA64PFR1_EL1.SME is 0",
	 "AT_HWCAP2", Only::Aarch64, nullptr, nullptr, "cortex-a53"},
	{"HwcapClaimsIdivaOfACortexA9", "16=@16^0x20000", "AT_HWCAP", "idiva claimed, yet sdiv (ARM) raises SIGILL",
	 nullptr, Only::Arm, nullptr, nullptr, "cortex-a9"},
	{"Hwcap2ClaimsAesOfACortexA7", "26=@26^1", "AT_HWCAP2", "aes claimed, yet aese.8 raises SIGILL", "AT_HWCAP2",
	 Only::Arm, nullptr, nullptr, "cortex-a7"},
	{"Hwcap2ClaimsDarnOfAPower8", "26=@26^0x200000", "AT_HWCAP2", "darn claimed, yet darn raises SIGILL",
	 "AT_HWCAP2", Only::Ppc64, nullptr, nullptr, "power8"},
	{"Hwcap2ClaimsIsa31OfAPower9", "26=@26^0x40000", "AT_HWCAP2", "the PVR 0x4e", "AT_HWCAP2", Only::Ppc64,
	 nullptr, nullptr, "power9"},
	{"HwcapClaimsAltivecOfA750", "16=@16^0x10000000", "AT_HWCAP", "has_altivec claimed, yet vor raises SIGILL",
	 nullptr, Only::Ppc32, nullptr, nullptr, "750"},
	{"DcacheBlockNotWhatDcbzClears", "19=@19+8", "AT_DCACHEBSIZE", "dcbz clears", nullptr, Only::Ppc},
	{"UcacheBlockNotZero", "21=64", "AT_UCACHEBSIZE", "Linux hands 0", nullptr, Only::Ppc},
	{"HwcapClaimsVectorsOfAnRv64WithoutThem", "16=@16^0x200000", "AT_HWCAP",
	 "bit21 claimed, yet vsetvli raises SIGILL", nullptr, Only::Riscv64, nullptr, nullptr, "rv64,v=false"},
	{"HwcapClaimsNnpaWithoutItsFacility", "16=@16^0x100000", "AT_HWCAP", "nnpa claimed, yet facility 165 off",
	 nullptr, Only::S390x},
	{"HwcapClaimsVis3OfAnUltraSparcII", "16=@16^0x20000", "AT_HWCAP", "vis3 claimed, yet addxc raises SIGILL",
	 nullptr, Only::Sparc64, nullptr, nullptr, "TI UltraSparc II"},
	{"AdiBlockSizeWithoutTheAdiBit", "48+64", "AT_ADI_BLKSZ", "not 0, yet AT_HWCAP has no adi", nullptr,
	 Only::Sparc64},
};

class EditedVector : public OnTheShim<::testing::TestWithParam<Fault>> {
protected:
	TempDir tmp;
};

TEST_P(EditedVector, MarksTheEntryWrongWithWhatContradictsItAndExitsOne)
{
	const Fault &f = GetParam();
	if (f.needs != nullptr && !handed(f.needs))
		GTEST_SKIP() << "this run is handed no " << f.needs;
	if (f.euid != nullptr && geteuid() != 0)
		GTEST_SKIP() << "only root can take another effective user id";
	Launch launch;
	launch.cwd = tmp.path();
	launch.edit = f.edit.empty() ? "0-" : f.edit;
	if (f.argv0 != nullptr)
		launch.argv0 = f.argv0;
	if (f.euid != nullptr)
		launch.euid = f.euid;
	if (f.qemu_cpu != nullptr) {
		if (!via_qemu())
			GTEST_SKIP() << "only qemu-user is told which CPU to be, and this run is not under it";
		launch.env.push_back(std::string("QEMU_CPU=") + f.qemu_cpu);
	}

	const Report r = check(launch);
	ASSERT_EQ(r.status, 1) << shown(r);
	bool found = false;
	for (const Row &row : r.rows)
		found |= row.name == f.type && row.mark == '!' && row.line.find(f.evidence) != std::string::npos;
	EXPECT_TRUE(found) << "no '!' line for " << f.type << " saying \"" << f.evidence << "\"\n" << shown(r);
	EXPECT_TRUE(sums_up(r));
}

INSTANTIATE_TEST_SUITE_P(Faults, EditedVector,
	::testing::ValuesIn(kept(faults, [](const Fault &f) { return applies(f.only); })),
	[](const auto &info) { return std::string(info.param.name); });

// Under qemu-user, as the CPU chosen: the line lists each feature the CPU is
// found to have, claimed or not, and says nothing is wrong.
struct Choice {
	const char *name;
	Only only;
	const char *qemu_cpu;
	const char *type;
	const char *feature;
	bool has;  // whether that CPU has the feature
};

// The words of the clause of `line` that begins with `lead`, to its " (" or ";".
std::vector<std::string> clause(const std::string &line, const std::string &lead)
{
	std::vector<std::string> words;
	const size_t at = line.find(lead);
	if (at == std::string::npos)
		return words;
	const std::string rest = line.substr(at + lead.size());
	std::istringstream in(rest.substr(0, rest.find_first_of("(;,")));
	for (std::string w; in >> w;)
		words.push_back(w);
	return words;
}

bool listed(const std::string &line, const std::string &feature)
{
	for (const char *lead : {"the CPU has ", "the CPU also has "})
		for (const std::string &w : clause(line, lead))
			if (w == feature)
				return true;
	return false;
}

class CpuChoice : public ::testing::TestWithParam<Choice> {};

TEST_P(CpuChoice, TheLineListsWhatThatCpuHasAndNothingIsWrong)
{
	const Choice &c = GetParam();
	if (!via_qemu())
		GTEST_SKIP() << "only qemu-user is told which CPU to be, and this run is not under it";
	Launch launch;
	launch.env.push_back(std::string("QEMU_CPU=") + c.qemu_cpu);
	const Report r = check(launch);
	ASSERT_TRUE(r.status == 0 || r.status == 1) << shown(r);
	const Row *line = nullptr;
	for (const Row &row : r.rows)
		if (row.name == c.type)
			line = &row;
	ASSERT_NE(line, nullptr) << shown(r);
	EXPECT_NE(line->mark, '!') << line->line;
	EXPECT_EQ(listed(line->line, c.feature), c.has) << c.feature << " in " << line->line;
}

const Choice choices[] = {
	{"Aarch64CortexA53HasAes", Only::Aarch64, "cortex-a53", "AT_HWCAP", "aes", true},
	{"Aarch64CortexA53LacksSve", Only::Aarch64, "cortex-a53", "AT_HWCAP", "sve", false},
	{"Aarch64MaxHasSve", Only::Aarch64, "max", "AT_HWCAP", "sve", true},
	{"Aarch64CortexA53LacksSve2", Only::Aarch64, "cortex-a53", "AT_HWCAP2", "sve2", false},
	{"Aarch64MaxHasSve2", Only::Aarch64, "max", "AT_HWCAP2", "sve2", true},
	{"ArmCortexA9LacksIdiva", Only::Arm, "cortex-a9", "AT_HWCAP", "idiva", false},
	{"ArmCortexA7HasIdiva", Only::Arm, "cortex-a7", "AT_HWCAP", "idiva", true},
	{"ArmCortexA15HasIdiva", Only::Arm, "cortex-a15", "AT_HWCAP", "idiva", true},
	{"ArmCortexA7LacksAes", Only::Arm, "cortex-a7", "AT_HWCAP2", "aes", false},
	{"ArmMaxHasAes", Only::Arm, "max", "AT_HWCAP2", "aes", true},
	{"Power8LacksDarn", Only::Ppc64, "power8", "AT_HWCAP2", "darn", false},
	{"Power9HasDarn", Only::Ppc64, "power9", "AT_HWCAP2", "darn", true},
	{"Power9LacksIsa31", Only::Ppc64, "power9", "AT_HWCAP2", "arch_3_1", false},
	{"Power10HasIsa31", Only::Ppc64, "power10", "AT_HWCAP2", "arch_3_1", true},
	{"Ppc750LacksAltivec", Only::Ppc32, "750", "AT_HWCAP", "has_altivec", false},
	{"Ppc7400HasAltivec", Only::Ppc32, "7400", "AT_HWCAP", "has_altivec", true},
	{"S390xZ900LacksVectors", Only::S390x, "z900", "AT_HWCAP", "vxrs", false},
	{"S390xMaxHasVectors", Only::S390x, "max", "AT_HWCAP", "vxrs", true},
	{"Rv64LacksVectors", Only::Riscv64, "rv64,v=false", "AT_HWCAP", "bit21", false},
	{"Rv64WithVectorsHasThem", Only::Riscv64, "rv64,v=true", "AT_HWCAP", "bit21", true},
	{"ArmCortexA9HasThumbee", Only::Arm, "cortex-a9", "AT_HWCAP", "thumbee", true},
	{"ArmMaxLacksThumbee", Only::Arm, "max", "AT_HWCAP", "thumbee", false},
	{"Power10HasMma", Only::Ppc64, "power10", "AT_HWCAP2", "mma", true},
	{"Power9LacksMma", Only::Ppc64, "power9", "AT_HWCAP2", "mma", false},
};

INSTANTIATE_TEST_SUITE_P(Cpus, CpuChoice,
	::testing::ValuesIn(kept(choices, [](const Choice &c) { return of_this_architecture(c.only); })),
	[](const auto &info) { return std::string(info.param.name); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CpuChoice);

// An entry that Linux of the running release hands every program, missing,
// is wrong, with the release; under an older release it is only absent.
class MissingByRelease : public OnTheShim<::testing::TestWithParam<bool>> {};

TEST_P(MissingByRelease, IsWrongFromTheReleaseThatHandsItOnAndAbsentBefore)
{
	const bool older = GetParam();
	if (!applies(Only::X86) || emulated())
		GTEST_SKIP() << "x86's AT_MINSIGSTKSZ (5.14), on the host's kernel";
	if (!handed("AT_MINSIGSTKSZ"))
		GTEST_SKIP() << "this kernel hands no AT_MINSIGSTKSZ";
	if (older && system("setarch --uname-2.6 true >/dev/null 2>&1") != 0)
		GTEST_SKIP() << "this host refuses the 2.6 uname personality";
	Launch launch;
	launch.edit = "51-";
	// The shim's edit makes the kernel's copy longer: that line is '!' too.
	if (older)
		launch.wrapper = {"setarch", "--uname-2.6"};
	const Report r = check(launch);
	bool found = false;
	for (const Row &row : r.rows)
		if (row.name == "AT_MINSIGSTKSZ")
			found = older ? row.mark == '-' : row.mark == '!' && row.line.find("Linux 5.14 and later") != std::string::npos;
	EXPECT_TRUE(found) << shown(r);
	EXPECT_TRUE(sums_up(r));
}

INSTANTIATE_TEST_SUITE_P(Releases, MissingByRelease, ::testing::Values(false, true),
	[](const auto &info) { return std::string(info.param ? "Older" : "Running"); });

// What a signal uses of the alternate stack is measured alike whatever the
// vector claims: nothing, less than the frame, so that the frame fills the
// pages marked first (arm64's under qemu-user does), more, and more than
// the whole stack.
using SignalFrame = OnTheShim<>;

TEST_F(SignalFrame, IsMeasuredAlikeWhateverTheVectorClaims)
{
	long first = -1;
	for (const unsigned long claim : {0ul, 64ul, 12288ul, 1ul << 20}) {
		Launch launch;
		launch.edit = "51- 51+" + std::to_string(claim);
		const Report r = check(launch);
		const Row *line = nullptr;
		for (const Row &row : r.rows)
			if (row.name == "AT_MINSIGSTKSZ")
				line = &row;
		ASSERT_NE(line, nullptr) << shown(r);
		const std::string used_text = "a signal used ";
		const size_t at = line->line.find(used_text);
		ASSERT_NE(at, std::string::npos) << line->line;
		const long used = std::stol(line->line.substr(at + used_text.size()));
		// Unlike the kernel's copy, the claim is '!' in any case: whether it held is said.
		const bool held = line->line.find("within: " + used_text) != std::string::npos;
		EXPECT_EQ(held, static_cast<unsigned long>(used) <= claim) << line->line;
		if (first < 0)
			first = used;
		EXPECT_EQ(used, first) << "claimed " << claim << ": " << line->line;
	}
}

// Linux hands the rseq pair only when built with rseq, whose system call then
// answers anything but ENOSYS: missing, the pair is wrong where the call is
// there and only absent where it answers ENOSYS, as a seccomp filter makes it.
class RseqPair : public OnTheShim<::testing::TestWithParam<bool>> {};

TEST_P(RseqPair, IsWrongMissingOnlyWhereTheRseqSystemCallIs)
{
#ifdef SYS_rseq
	const bool enosys = GetParam();
	utsname u;
	unsigned major = 0, minor = 0;
	if (uname(&u) != 0 || sscanf(u.release, "%u.%u", &major, &minor) != 2 || major * 1000 + minor < 6003)
		GTEST_SKIP() << "Linux hands the rseq pair since 6.3";
	if (emulated())
		GTEST_SKIP() << "the emulator answers the program's system calls, not this kernel";
	Launch launch;
	launch.edit = "27- 28-";
	if (enosys)
		launch.enosys = SYS_rseq;
	const Report r = check(launch);
	unsigned lines = 0;
	for (const Row &row : r.rows)
		if (row.name == "AT_RSEQ_FEATURE_SIZE" || row.name == "AT_RSEQ_ALIGN") {
			lines++;
			EXPECT_EQ(row.mark, enosys ? '-' : '!') << row.line;
		}
	EXPECT_EQ(lines, 2u) << shown(r);
	EXPECT_TRUE(sums_up(r));
#else
	GTEST_SKIP() << "Linux has no rseq here";
#endif
}

INSTANTIATE_TEST_SUITE_P(Calls, RseqPair, ::testing::Values(false, true),
	[](const auto &info) { return std::string(info.param ? "AnswersEnosys" : "There"); });

// Entries that are odd but not wrong: each is listed with the mark that says
// so. The edit itself makes the kernel's copy differ, which is its own '!'.
struct Oddity {
	const char *name;
	const char *edit;
	const char *type;
	char mark;
};

using OddButRight = OnTheShim<::testing::TestWithParam<Oddity>>;

TEST_P(OddButRight, IsListedWithoutBeingCalledWrong)
{
	const Oddity &o = GetParam();
	Launch launch;
	launch.edit = o.edit;
	const Report r = check(launch);
	ASSERT_TRUE(r.status == 0 || r.status == 1) << shown(r);
	unsigned lines = 0;
	for (const Row &row : r.rows)
		if (row.name == o.type) {
			lines++;
			EXPECT_EQ(row.mark, o.mark) << row.line;
		}
	EXPECT_GT(lines, 0u) << shown(r);
	EXPECT_TRUE(sums_up(r));
}

INSTANTIATE_TEST_SUITE_P(Entries, OddButRight,
	::testing::Values(Oddity{"UnknownType", "99+5", "99", '?'},
	                  Oddity{"IgnoreRepeated", "1+5 1+6", "AT_IGNORE", ' '}),
	[](const auto &info) { return std::string(info.param.name); });

// Nothing the vector points at can crash it: every type, with values that
// are null, tiny, all ones or unmapped pointers, in a made-up vector.
using GarbageVector = OnTheShim<::testing::TestWithParam<std::uint64_t>>;

TEST_P(GarbageVector, EndsWithItsReportAndExitsOne)
{
	const std::uint64_t v = GetParam() == 0xff ? (sizeof(long) == 8 ? ~0ull : 0xffffffffull) : GetParam();
	Launch launch;
	for (std::uint64_t type = 1; type <= 52; type++)
		launch.vector.insert(launch.vector.end(), {type, v});
	launch.vector.insert(launch.vector.end(), {0, 0});
	const Report r = check(launch);
	EXPECT_EQ(r.status, 1) << shown(r);
	EXPECT_EQ(r.rows.size() >= 52, true) << shown(r);
	EXPECT_TRUE(sums_up(r));
}

INSTANTIATE_TEST_SUITE_P(Values, GarbageVector, ::testing::Values(0, 1, 0xff, 4096),
	[](const auto &info) {
		return info.param == 0 ? std::string("Zero") : info.param == 1 ? std::string("One")
		     : info.param == 0xff ? std::string("AllOnes") : std::string("UnmappedPage");
	});

// The names are auxv-names' own, from the companions' shared table.
TEST(CheckerNames, AreTheNamesAuxvNamesGives)
{
	if (const char *const why = why_no_shim())
		GTEST_SKIP() << why;
	std::map<std::string, std::string> table;
	const std::string source = slurp(std::string(built::source_dir) + "/tools/auxvtypes.py");
	// Its rows `    Type(NUMBER, "AT_NAME", ...`.
	std::istringstream lines(source);
	for (std::string line; std::getline(lines, line);) {
		const size_t number = line.find("    Type(") == 0 ? 9 : std::string::npos;
		const size_t comma = line.find(", \"AT_");
		if (number == std::string::npos || comma == std::string::npos ||
		    line.find_first_not_of("0123456789", number) != comma)
			continue;
		const size_t name = comma + 3;
		table[line.substr(number, comma - number)] = line.substr(name, line.find('"', name) - name);
	}
	ASSERT_GT(table.size(), 40u);
	Launch launch;
	for (std::uint64_t type = 1; type <= 60; type++)
		launch.vector.insert(launch.vector.end(), {type, 0});
	launch.vector.insert(launch.vector.end(), {0, 0});
	const Report r = check(launch);
	std::map<std::string, std::string> listed;
	size_t k = 0;
	for (const Row &row : r.rows)
		if (k < 60 && row.mark != '-' && !row.name.empty() && row.line.find(" missing ") == std::string::npos)
			listed[std::to_string(++k)] = row.name;
	for (std::uint64_t type = 1; type <= 60; type++) {
		const std::string t = std::to_string(type);
		EXPECT_EQ(listed[t], table.count(t) ? table[t] : t) << "type " << t;
	}
}

// The command line: -q says it by the exit status alone, -h prints the usage,
// anything else is trouble; so is a report that cannot be written.
struct Invocation {
	const char *name;
	std::vector<std::string> args;
	Wiring wiring;
	int status;  // -1: whatever a plain run exits with
	const char *out;  // what standard output begins with, or "" for nothing
	const char *err;
};

class CommandLine : public ::testing::TestWithParam<Invocation> {
protected:
	// What a plain run exits with here, asked once for all the cases.
	static void SetUpTestSuite()
	{
		Launch plain;
		plain.program = checker();
		usual = run(plain).status;
	}
	static int usual;
};

int CommandLine::usual;

TEST_P(CommandLine, ExitsAsItSaysAndWritesOnlyWhatItShould)
{
	const Invocation &c = GetParam();
	ASSERT_TRUE(usual == 0 || usual == 1) << "a plain run exits " << usual;
	Launch launch;
	launch.program = checker();
	launch.args = c.args;
	launch.wiring = c.wiring;
	const Outcome o = run(launch);
	EXPECT_EQ(o.status, c.status < 0 ? usual : c.status);
	if (*c.out == '\0')
		EXPECT_EQ(o.out, "");
	else
		EXPECT_EQ(o.out.rfind(c.out, 0), 0u) << o.out;
	if (*c.err == '\0')
		EXPECT_EQ(o.err, "");
	else
		EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
}

const std::string usage = "usage: auxv-check [-hq] [--json] [--version]\n";
const std::string version = std::string("auxv-check ") + built::version + "\n";

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLine,
	::testing::Values(
		Invocation{"QuietPrintsNothing", {"-q"}, Wiring::Apart, -1, "", ""},
		Invocation{"HelpPrintsTheUsage", {"-h"}, Wiring::Apart, 0, usage.c_str(), ""},
		Invocation{"HelpInAClusterOfOptions", {"-qh"}, Wiring::Apart, 0, usage.c_str(), ""},
		Invocation{"LongHelp", {"--help"}, Wiring::Apart, 0, usage.c_str(), ""},
		Invocation{"VersionIsTheProjects", {"--version"}, Wiring::Apart, 0, version.c_str(), ""},
		Invocation{"DoubleDashEndsTheOptions", {"-q", "--"}, Wiring::Apart, -1, "", ""},
		Invocation{"UnknownOptionIsTrouble", {"-x"}, Wiring::Apart, 2, "", "auxv-check: -x: unknown option"},
		Invocation{"UnknownOptionInAClusterIsTrouble", {"-qx"}, Wiring::Apart, 2, "", "auxv-check: -x: unknown option"},
		Invocation{"UnknownLongOptionIsTrouble", {"--quiet"}, Wiring::Apart, 2, "", "auxv-check: --quiet: unknown option"},
		Invocation{"UnknownLongOptionWithAnArgumentIsTrouble", {"--quiet=1"}, Wiring::Apart, 2, "",
		           "auxv-check: --quiet: unknown option"},
		Invocation{"LongOptionGivenAnArgumentIsTrouble", {"--json=1"}, Wiring::Apart, 2, "",
		           "auxv-check: --json: takes no argument"},
		Invocation{"LongHelpGivenAnArgumentIsTrouble", {"--help=1"}, Wiring::Apart, 2, "",
		           "auxv-check: --help: takes no argument"},
		Invocation{"OperandIsTrouble", {"file"}, Wiring::Apart, 2, "", usage.c_str()},
		Invocation{"OperandAfterDoubleDashIsTrouble", {"--", "-q"}, Wiring::Apart, 2, "", "auxv-check: -q: an operand"},
		Invocation{"ReportLostIsTrouble", {}, Wiring::StdoutClosed, 2, "", "auxv-check: standard output: "},
		Invocation{"HelpLostIsTrouble", {"-h"}, Wiring::StdoutClosed, 2, "", "auxv-check: standard output: "},
		Invocation{"VersionLostIsTrouble", {"--version"}, Wiring::StdoutClosed, 2, "", "auxv-check: standard output: "}),
	[](const auto &info) { return std::string(info.param.name); });

// Each value also as the text report shows it: a parser that reads numbers
// as doubles (jq, JavaScript) rounds a 64-bit one, but not its text.
using JsonValues = OnTheShim<>;

TEST_F(JsonValues, AreGivenAsTextTooWhereNoDoubleHoldsThem)
{
	if (sizeof(long) < 8)
		GTEST_SKIP() << "every word here fits a double";
	Launch launch;
	launch.edit = "16=0x8000000000000001";
	launch.args = {"--json"};
	launch.program = checker();
	const Outcome o = run(launch);
	ASSERT_EQ(o.status, 1) << o.out << o.err;
	EXPECT_NE(o.out.find("\"name\": \"AT_HWCAP\", \"value\": 9223372036854775809, \"value_shown\": \"0x8000000000000001\""),
	          std::string::npos) << o.out;
}

// --json: one document that Python's json reads, holding what the text
// report of a run in the same place says, line for line.
TEST(JsonReport, IsOneDocumentThatSaysWhatTheTextReportSays)
{
	TempDir tmp;
	Launch launch;
	launch.cwd = tmp.path();
	launch.args = {"--json"};
	const Outcome json = run([&] { Launch l = launch; l.program = checker(); return l; }());
	launch.args = {};
	const Report text = check(launch);
	ASSERT_EQ(json.status, text.status) << json.out << shown(text);
	spill(tmp / "report.json", json.out);
	// The lines as the text report has them, spaces squeezed, numbers that
	// move between runs (addresses, random bytes, sizes) left out.
	const std::string reader = std::string("python3 ") + built::source_dir + "/tests/json_report.py " +
	                           (tmp / "report.json") + " > " + (tmp / "lines");
	ASSERT_EQ(system(reader.c_str()), 0) << json.out;
	std::string want;
	for (const Row &row : text.rows)
		want += std::string(1, row.mark) + "|" + row.line.substr(1) + "\n";
	want += text.closing + "\n";
	spill(tmp / "text", want);
	const std::string squeeze = std::string("python3 ") + built::source_dir + "/tests/json_report.py --text " +
	                            (tmp / "text") + " > " + (tmp / "want");
	ASSERT_EQ(system(squeeze.c_str()), 0);
	EXPECT_EQ(slurp(tmp / "lines"), slurp(tmp / "want"));
	EXPECT_EQ(json.err, "");
}

// A capability bit laid in the vector under qemu-user as the chosen CPU: the
// witness that tries it bears the claim out, or marks the line '!' with what
// the CPU says, and never runs on a core an instruction that decodes there as
// another.
struct Claim {
	const char *name;
	Only only;
	const char *qemu_cpu;
	const char *edit;
	const char *type;
	const char *feature;
	const char *wrong;  // what follows "<feature> claimed, yet " on the '!' line; null: the CPU has it
};

class WitnessClaim : public OnTheShim<::testing::TestWithParam<Claim>> {};

TEST_P(WitnessClaim, IsBorneOutOrMarkedWrongWithWhatTheCpuSays)
{
	const Claim &c = GetParam();
	if (!via_qemu())
		GTEST_SKIP() << "only qemu-user is told which CPU to be, and this run is not under it";
	if (std::string(c.type) != "AT_HWCAP" && !handed(c.type))
		GTEST_SKIP() << "this run is handed no " << c.type;
	Launch launch;
	launch.edit = c.edit;
	launch.env.push_back(std::string("QEMU_CPU=") + c.qemu_cpu);
	const Report r = check(launch);
	ASSERT_TRUE(r.status == 0 || r.status == 1) << shown(r);
	const Row *line = nullptr;
	for (const Row &row : r.rows)
		if (row.name == c.type)
			line = &row;
	ASSERT_NE(line, nullptr) << shown(r);
	const std::string denied = std::string(c.feature) + " claimed, yet ";
	if (c.wrong == nullptr) {
		EXPECT_TRUE(listed(line->line, c.feature)) << c.feature << " in " << line->line;
		EXPECT_EQ(line->line.find(denied), std::string::npos) << line->line;
	} else {
		EXPECT_EQ(r.status, 1) << shown(r);
		EXPECT_EQ(line->mark, '!') << line->line;
		EXPECT_NE(line->line.find(denied + c.wrong), std::string::npos) << line->line;
	}
	EXPECT_TRUE(sums_up(r));
}

const Claim claims[] = {
	// Linux hands idivt and thumbee from ARMv7 on; an ARMv6 core would run
	// the Thumb-2 sdiv as half a branch.
	{"ArmIdivtMadeUpOnAnArm1176", Only::Arm, "arm1176", "16=@16^0x40000", "AT_HWCAP", "idivt",
	 "movw raises SIGILL"},
	{"ArmThumbeeMadeUpOnMax", Only::Arm, "max", "16=@16^0x800", "AT_HWCAP", "thumbee", "mrc TEEHBR raises SIGILL"},
	{"ArmVfpv3d16MadeUpOnACortexA15", Only::Arm, "cortex-a15", "16=@16^0x4000", "AT_HWCAP", "vfpv3d16",
	 "vmov.f64 d16 runs"},
	{"ArmFphpMadeUpOnACortexA15", Only::Arm, "cortex-a15", "16=@16^0x400000", "AT_HWCAP", "fphp",
	 "vadd.f16 s0 raises SIGILL"},
	{"ArmI8mmMadeUpOnACortexA15", Only::Arm, "cortex-a15", "16=@16^0x8000000", "AT_HWCAP", "i8mm",
	 "vsmmla.s8 raises SIGILL"},
	{"ArmSbMadeUpOnACortexA15", Only::Arm, "cortex-a15", "26=@26^0x20", "AT_HWCAP2", "sb", "sb raises SIGILL"},
	{"ArmFphpOfMaxHolds", Only::Arm, "max", "16=@16^0x400000", "AT_HWCAP", "fphp", nullptr},
	{"ArmAsimddpOfMaxHolds", Only::Arm, "max", "16=@16^0x1000000", "AT_HWCAP", "asimddp", nullptr},
	{"Power9MmaMadeUp", Only::Ppc64, "power9", "26=@26^0x20000", "AT_HWCAP2", "mma", "the PVR 0x4e"},
	{"Power8ScvMadeUp", Only::Ppc64, "power8", "26=@26^0x100000", "AT_HWCAP2", "scv", "the PVR 0x4d"},
	{"Aarch64CsscMadeUpOnACortexA53", Only::Aarch64, "cortex-a53", "26=@26^0x400000000", "AT_HWCAP2", "cssc",
	 "ID_AA64ISAR2_EL1.CSSC is 0"},
	// Guards of what was caught before: sve2 made up where SVE is off, and
	// qemu's own vxrs_ext on a CPU without vectors.
	{"Aarch64Sve2MadeUpOnMaxWithoutSve", Only::Aarch64, "max,sve=off", "26=@26^0x2", "AT_HWCAP2", "sve2",
	 "ID_AA64ZFR0_EL1.SVEver is 0"},
	{"S390xVxrsExtOfMaxWithoutVectors", Only::S390x, "max,vx=off", "0-", "AT_HWCAP", "vxrs_ext",
	 "facility 129 off"},
};

bool claim_applies(const Claim &c)
{
#if defined(__ARM_PCS_VFP)
	// A hard-float build needs VFPv3, which no core before ARMv7 has.
	if (std::string(c.qemu_cpu) == "arm1176")
		return false;
#endif
	return of_this_architecture(c.only);
}

INSTANTIATE_TEST_SUITE_P(Cpus, WitnessClaim, ::testing::ValuesIn(kept(claims, claim_applies)),
	[](const auto &info) { return std::string(info.param.name); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(WitnessClaim);

} // namespace
