// The ClaML's reader where memory runs out, at every allocation of a reading in turn, alone and
// from there on: minizip's, zlib's and expat's as well as the reader's own. A reading either
// ends as a whole one does, or with std::bad_alloc; memory that ran out is never told as a
// damaged or refused file.

#include "AllocationFaults.h"
#include "ClamlFile.h"
#include "ImportFailure.h"
#include "ImportSystem.h"
#include "WorkbookBuilder.h"

#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace {

using AllocationFaults::Failing;

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

enum class Ended { Read, OutOfMemory, Failed };

struct Reading {
    Ended How = Ended::Failed;
    std::string Seen; // the classification's codes and texts, or the message
};

std::ostream& operator<<(std::ostream& out, const Reading& reading) {
    return out << (reading.How == Ended::Read          ? "read"
                   : reading.How == Ended::OutOfMemory ? "std::bad_alloc"
                                                       : "failed: ") +
                      reading.Seen;
}

std::string Seen(const Fiche::Classification& classification) {
    std::string seen = classification.Title + "|" + classification.Version;
    for (const Fiche::ModifierClass& each : classification.ModifierClasses) {
        seen += "|" + each.Modifier + each.Code;
    }
    for (const Fiche::Class& each : classification.Classes) {
        seen += "|" + each.Code + " " + each.SuperClass;
        for (const std::string& modifier : each.ModifiedBy) {
            seen += " " + modifier;
        }
        for (const Fiche::Rubric& rubric : each.Rubrics) {
            seen += "|" + rubric.Kind + ": " + rubric.Text;
            for (const Fiche::Reference& reference : rubric.References) {
                seen += " [" + reference.Code + " " + reference.Usage + "]";
            }
        }
    }
    return seen;
}

Reading ReadCounted(const std::string& path, Failing failing, std::size_t at,
                    std::int64_t* counted = nullptr) {
    const std::unique_ptr<std::FILE, CloseFile> file(ImportSystem::OpenInput(path));
    Reading reading;
    std::optional<Fiche::Classification> classification;
    AllocationFaults::Arm(failing, at);
    try {
        classification.emplace(ClamlFile::Read(file.get(), "cim10.xml"));
        reading.How = Ended::Read;
    } catch (const std::bad_alloc&) {
        reading.How = Ended::OutOfMemory;
    } catch (const ImportFailure& failure) {
        AllocationFaults::Disarm();
        reading.Seen = failure.what();
    }
    const std::int64_t count = AllocationFaults::Disarm();
    if (counted != nullptr) {
        *counted = count;
    }
    if (classification) {
        reading.Seen = Seen(*classification);
    }
    return reading;
}

// Every path of the reader that allocates: a modifier and its class, a chapter, a category
// with its links, rubrics of labels in two languages, references with marks, a table.
const std::string SmallClaml =
    "<?xml version=\"1.0\"?><!DOCTYPE ClaML SYSTEM \"ClaML.dtd\"><ClaML version=\"2.0.0\">"
    "<Title version=\"2025\">CIM-10-FR 2025 assez long pour le tas</Title>"
    "<UsageKinds><UsageKind mark=\"*\" name=\"aster\"/></UsageKinds>"
    "<RubricKinds><RubricKind name=\"note\"/><RubricKind inherited=\"false\" "
    "name=\"preferred\"/></RubricKinds>"
    "<Modifier code=\"S04E10_4\"><Rubric kind=\"text\"><Label><Para>Les subdivisions "
    "suivantes</Para></Label></Rubric></Modifier>"
    "<ModifierClass code=\".0\" modifier=\"S04E10_4\"><SuperClass code=\"S04E10_4\"/>"
    "<Rubric kind=\"preferred\"><Label>Avec coma</Label></Rubric></ModifierClass>"
    "<Class code=\"IV\" kind=\"chapter\"><Rubric kind=\"preferred\"><Label>Maladies "
    "endocriniennes, nutritionnelles et métaboliques</Label></Rubric></Class>"
    "<Class code=\"E10\" kind=\"category\" usage=\"dagger\"><SuperClass code=\"E10-E14\"/>"
    "<ModifiedBy code=\"S04E10_4\"/><ExcludeModifier code=\"S05E10_5\"/>"
    "<Rubric kind=\"preferred\"><Label xml:lang=\"en\">Type 1 diabetes mellitus</Label>"
    "<Label xml:lang=\"fr\">Diabète sucré de type 1<Reference usage=\"aster\">G63.2"
    "</Reference></Label></Rubric><Rubric kind=\"exclusion\"><Label><Fragment "
    "type=\"list\">malnutrition</Fragment><Fragment>diabète<Reference code=\"E12\">E12.-"
    "</Reference>, voir aussi</Fragment><Table><Row><Cell>a</Cell><Cell>b</Cell></Row>"
    "</Table></Label></Rubric></Class></ClaML>";

// Allocation n fails alone, and then every allocation from n on, for every n of the reading,
// of the XML and of its zip.
TEST(ClamlFaults, MemoryRunningOutIsNeverDamage) {
    TempDirectory folder;
    const std::string xml = folder.File("cim10.xml");
    std::ofstream(xml, std::ios::binary) << SmallClaml;
    const std::string zip = folder.File("cim10.zip");
    WorkbookBuilder().WithoutWorkbook().Part("cim10.xml", SmallClaml).Write(zip);
    for (const std::string& path : {xml, zip}) {
        ReadCounted(path, Failing::None, 0);
        std::int64_t total = 0;
        const Reading whole = ReadCounted(path, Failing::None, 0, &total);
        ASSERT_EQ(whole.How, Ended::Read) << whole;
        ASSERT_GT(total, 0);
        for (const Failing failing : {Failing::Only, Failing::From}) {
            for (std::int64_t n = 1; n <= total; ++n) {
                SCOPED_TRACE(
                    path +
                    (failing == Failing::Only ? ": only allocation " : ": from allocation ") +
                    std::to_string(n) + " of " + std::to_string(total));
                const Reading reading = ReadCounted(path, failing, static_cast<std::size_t>(n));
                EXPECT_TRUE(AllocationFaults::Failed());
                if (reading.How == Ended::Read) {
                    EXPECT_EQ(reading.Seen, whole.Seen);
                } else {
                    EXPECT_EQ(reading.How, Ended::OutOfMemory) << reading;
                }
            }
        }
    }
}

} // namespace
