// What the executable is: its target, and what it takes from the dynamic linker.
#include "harness.hpp"

#include "built.hpp"

#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

using namespace harness;

#if defined(__x86_64__)
constexpr unsigned machine = EM_X86_64;
#elif defined(__i386__)
constexpr unsigned machine = EM_386;
#elif defined(__aarch64__)
constexpr unsigned machine = EM_AARCH64;
#elif defined(__arm__)
constexpr unsigned machine = EM_ARM;
#elif defined(__s390x__)
constexpr unsigned machine = EM_S390;
#elif defined(__powerpc64__)
constexpr unsigned machine = EM_PPC64;
#elif defined(__powerpc__)
constexpr unsigned machine = EM_PPC;
#elif defined(__riscv)
constexpr unsigned machine = EM_RISCV;
#elif defined(__mips__)
constexpr unsigned machine = EM_MIPS;
#elif defined(__sparc__) && defined(__arch64__)
constexpr unsigned machine = EM_SPARCV9;
#elif defined(__hppa__)
constexpr unsigned machine = EM_PARISC;
#elif defined(__m68k__)
constexpr unsigned machine = EM_68K;
#elif defined(__alpha__)
constexpr unsigned machine = EM_ALPHA;
#else
#error "no ELF machine known for this target"
#endif

// The C library's soname: alpha's carries a minor number of its own.
#if defined(__alpha__)
const std::string libc = "libc.so.6.1";
#else
const std::string libc = "libc.so.6";
#endif

struct Linkage {
	unsigned machine = 0;
	bool interpreter = false;
	bool dynamic = false;
	std::set<std::string> needed;
	std::set<std::string> imports;  // undefined dynamic symbols
};

// The executable is read in the suite's own word size and byte order; the
// first test proves they are the executable's too.
template <class Ehdr, class Phdr, class Shdr, class Dyn, class Sym>
Linkage read_linkage(const std::string &file)
{
	Linkage l;
	const char *const base = file.data();
	const auto at = [&](auto offset) { return base + offset; };
	const auto *const eh = reinterpret_cast<const Ehdr *>(base);
	l.machine = eh->e_machine;
	const auto *const ph = reinterpret_cast<const Phdr *>(at(eh->e_phoff));
	for (unsigned i = 0; i < eh->e_phnum; i++) {
		l.interpreter |= ph[i].p_type == PT_INTERP;
		l.dynamic |= ph[i].p_type == PT_DYNAMIC;
	}
	const auto *const sh = reinterpret_cast<const Shdr *>(at(eh->e_shoff));
	for (unsigned i = 0; i < eh->e_shnum; i++) {
		const char *const strings = at(sh[sh[i].sh_link].sh_offset);
		if (sh[i].sh_type == SHT_DYNAMIC) {
			const auto *const d = reinterpret_cast<const Dyn *>(at(sh[i].sh_offset));
			for (size_t k = 0; k < sh[i].sh_size / sizeof(Dyn) && d[k].d_tag != DT_NULL; k++)
				if (d[k].d_tag == DT_NEEDED)
					l.needed.insert(strings + d[k].d_un.d_val);
		} else if (sh[i].sh_type == SHT_DYNSYM) {
			const auto *const s = reinterpret_cast<const Sym *>(at(sh[i].sh_offset));
			for (size_t k = 1; k < sh[i].sh_size / sizeof(Sym); k++)
				// SPARC declares the application registers it uses; nothing is imported by that.
				if (s[k].st_shndx == SHN_UNDEF && (s[k].st_info & 0xf) != STT_SPARC_REGISTER)
					l.imports.insert(strings + s[k].st_name);
		}
	}
	return l;
}

class Executable : public ::testing::Test {
protected:
	static void SetUpTestSuite()
	{
		file = new std::string(slurp(executable()));
	}
	static void TearDownTestSuite() { delete file; }

	static Linkage linkage()
	{
		if (sizeof(long) == 8)
			return read_linkage<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr, Elf64_Dyn, Elf64_Sym>(*file);
		return read_linkage<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr, Elf32_Dyn, Elf32_Sym>(*file);
	}

	static std::string *file;
};

std::string *Executable::file;

TEST_F(Executable, IsBuiltForTheTargetOfThisSuite)
{
	ASSERT_GE(file->size(), size_t{EI_NIDENT});
	ASSERT_EQ(file->compare(0, SELFMAG, ELFMAG), 0);
	EXPECT_EQ((*file)[EI_CLASS], sizeof(long) == 8 ? ELFCLASS64 : ELFCLASS32);
	EXPECT_EQ((*file)[EI_DATA], __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? ELFDATA2MSB : ELFDATA2LSB);
	EXPECT_EQ(linkage().machine, machine);
}

TEST_F(Executable, IsDynamicallyLinkedAgainstTheCLibraryAlone)
{
	if (built::static_link)
		GTEST_SKIP() << "a static build links nothing at run time";
	const Linkage l = linkage();
	EXPECT_TRUE(l.interpreter);
	EXPECT_EQ(l.needed, std::set<std::string>{libc});
}

TEST_F(Executable, IsStaticWithNoLoaderAndNothingToImport)
{
	if (!built::static_link)
		GTEST_SKIP() << "a dynamic build is checked for what it imports";
	const Linkage l = linkage();
	EXPECT_FALSE(l.interpreter) << "a static executable names no program interpreter";
	EXPECT_FALSE(l.dynamic) << "a static executable has no dynamic section";
	EXPECT_EQ(l.needed, std::set<std::string>{});
	EXPECT_EQ(l.imports, std::set<std::string>{});
}

TEST_F(Executable, CallsOnlyTheStandardStreamFunctionsItNeeds)
{
	if (built::static_link)
		GTEST_SKIP() << "a static build imports nothing";
	const std::set<std::string> wanted{"signal", "freopen64", "printf", "fprintf", "fputc", "fflush", "ferror"};
	// What start-up, exit and the two stream objects bring in on their own.
	const std::set<std::string> runtime{"__libc_start_main", "abort", "__cxa_finalize", "__gmon_start__",
	                                    "_ITM_deregisterTMCloneTable", "_ITM_registerTMCloneTable",
	                                    "stdout", "stderr"};
	const Linkage l = linkage();
	for (const std::string &f : wanted)
		EXPECT_EQ(l.imports.count(f), 1u) << f << " is not imported";
	for (const std::string &s : l.imports)
		EXPECT_TRUE(wanted.count(s) + runtime.count(s) == 1) << s << " is imported";
	EXPECT_EQ(l.imports.count("freopen"), 0u) << "freopen is not the large-file reopen";
}

} // namespace
