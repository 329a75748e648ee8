// What each program's executable is: the target the suite was built for, and
// what it takes from the dynamic linker. The checks of one kind of linking
// are registered for the runs of that kind alone.
#include "elf.hpp"
#include "harness.hpp"

#include "built.hpp"

#include <elf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <set>
#include <string>

namespace {

using namespace harness;

// binutils' EF_MIPS_ABI: o32, o64 or an EABI; n32 is EF_MIPS_ABI2, n64 neither.
constexpr std::uint32_t mips_abi = 0x0000f000;

// The e_flags bits that say which ABI an executable follows, where one
// machine has several; the rest may differ with the objects linked in (a
// static SPARC C library marks the instruction set extensions it uses).
std::uint32_t abi_flags(const elf::Identity &id)
{
	switch (id.machine) {
	case EM_ARM:
		return id.flags & (EF_ARM_EABIMASK | EF_ARM_ABI_FLOAT_SOFT | EF_ARM_ABI_FLOAT_HARD);
	case EM_PPC64:
		return id.flags & 3;  // ELFv1 or ELFv2
	case EM_MIPS:
		return id.flags & (mips_abi | EF_MIPS_ABI2 | EF_MIPS_NAN2008 | EF_MIPS_FP64);
	case EM_RISCV:
		return id.flags & (EF_RISCV_FLOAT_ABI | EF_RISCV_RVE);
	case EM_SPARCV9:
		return id.flags & EF_SPARCV9_MM;
	default:
		return id.flags;
	}
}

struct Target {
	unsigned elf_class, data, osabi, abiversion, machine;
	std::uint32_t abi;
	bool operator==(const Target &o) const
	{
		return elf_class == o.elf_class && data == o.data && osabi == o.osabi &&
		       abiversion == o.abiversion && machine == o.machine && abi == o.abi;
	}
};

Target target(const elf::Identity &id)
{
	// The linker marks an executable GNU when it uses GNU extensions, as a
	// static C library's indirect functions do; to Linux both are its own.
	const unsigned osabi = id.osabi == ELFOSABI_GNU ? ELFOSABI_NONE : id.osabi;
	return {id.elf_class, id.data, osabi, id.abiversion, id.machine, abi_flags(id)};
}

std::ostream &operator<<(std::ostream &out, const Target &t)
{
	return out << "class " << t.elf_class << ", data " << t.data << ", OS ABI " << t.osabi << " version "
	           << t.abiversion << ", machine " << t.machine << ", ABI flags 0x" << std::hex << t.abi << std::dec;
}

struct Program {
	const char *name;
	const std::string &(*path)();
};

const Program programs[] = {
	{"PrintAuxv", executable},
	{"AuxvCheck", checker},
};

std::string name_of(const ::testing::TestParamInfo<Program> &info)
{
	return info.param.name;
}

class Executable : public ::testing::TestWithParam<Program> {
protected:
	static void SetUpTestSuite() { suite = new elf::File(elf::read(built::suite)); }
	static void TearDownTestSuite() { delete suite; }

	elf::File program() const { return elf::read(GetParam().path()); }

	static elf::File *suite;
};

elf::File *Executable::suite;

// The suite reads its own file by the path it was built at: under qemu-user
// /proc/self/exe would name the emulator to anything but readlink.
TEST_P(Executable, IsBuiltForTheTargetOfThisSuite)
{
	ASSERT_EQ(suite->identity.elf_class, sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32) << built::suite;
	ASSERT_EQ(suite->identity.data, __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? ELFDATA2MSB : ELFDATA2LSB);
	EXPECT_EQ(target(program().identity), target(suite->identity));
}

class DynamicExecutable : public Executable {};
class StaticExecutable : public Executable {};

TEST_P(DynamicExecutable, NeedsTheCLibraryAloneThroughTheSuitesLoader)
{
	std::set<std::string> libc;
	for (const std::string &library : suite->needed)
		if (library.rfind("libc.so.", 0) == 0)
			libc.insert(library);
	ASSERT_EQ(libc.size(), 1u) << "the suite itself needs no one C library";
	const elf::File f = program();
	EXPECT_TRUE(f.interpreter) << "a dynamic executable names its program interpreter";
	EXPECT_EQ(f.interpreter_path, suite->interpreter_path);
	EXPECT_EQ(f.needed, libc);
}

TEST_P(StaticExecutable, HasNoLoaderAndNothingToImport)
{
	const elf::File f = program();
	EXPECT_FALSE(f.interpreter) << "a static executable names no program interpreter";
	EXPECT_FALSE(f.dynamic) << "a static executable has no dynamic section";
	EXPECT_EQ(f.needed, std::set<std::string>{});
	EXPECT_EQ(f.imports, std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Programs, Executable, ::testing::ValuesIn(programs), name_of);
INSTANTIATE_TEST_SUITE_P(Programs, DynamicExecutable, ::testing::ValuesIn(programs), name_of);
INSTANTIATE_TEST_SUITE_P(Programs, StaticExecutable, ::testing::ValuesIn(programs), name_of);

} // namespace
