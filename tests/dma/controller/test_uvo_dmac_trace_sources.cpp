/*
 * Checks that the controller's trace sources publish the names, descriptions and fields that a
 * golden text fixes. A fresh set is empty; registerSources declares the sources and attaches them
 * to a registry, so the declared texts can be read only after that call. The main test flattens
 * the set into text, source by source in registration order, and compares it whole, so a changed
 * order fails as well as a changed word.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "dma/controller/uvo_dmac_trace_sources.h"
#include "framework/trace/component_trace.h"
#include "tests/dma/controller/trace_sources_golden.h"

namespace {

// One line per source, description and field, in the golden text's form.
std::string describe(const loom::EventSourceBase& source) {
    std::ostringstream text;
    text << "source " << source.getName() << "\n  description " << source.getDescription() << "\n";
    for (uint32_t i = 0; i < source.getNumberOfFields(); ++i) {
        const QTX::v1::EventFieldType* field = source.getField(static_cast<int32_t>(i));
        text << "  field " << field->getName() << " | " << field->getDescription() << " | type "
             << field->getType() << " size " << field->getSize() << " max " << field->getMaxSize();
        for (uint32_t k = 0; k < field->getNumberOfEnumElements(); ++k) {
            const QTX::v1::EnumElement element = field->getEnumElement(k);
            text << " | " << element.value << "=" << element.name;
        }
        text << "\n";
    }
    return text.str();
}

TEST(UvoDmacTraceSources, RegisteredWithTheirPublishedTextsInRegistrationOrder) {
    uvo_dmacTraceSources sources;
    loom::ComponentTrace registry;
    sources.registerSources(registry);
    ASSERT_EQ(registry.getNumberOfTraceSources(), uvo_dmacTraceSources::kSourceCount);
    // The golden text has to begin with a line break as well, since the two are compared as single
    // strings.
    std::string published = "\n";
    for (const auto& entry : sources.inRegistrationOrder()) {
        EXPECT_EQ(entry.source->getRegistry(), &registry) << entry.source->getName();
        published += describe(*entry.source);
    }
    EXPECT_EQ(published, dma_test::kTraceSourcesGolden);
}

TEST(UvoDmacTraceSources, UndeclaredUntilRegistered) {
    uvo_dmacTraceSources sources;
    for (const auto& entry : sources.inRegistrationOrder()) {
        EXPECT_STREQ(entry.source->getName(), "");
        EXPECT_STREQ(entry.source->getDescription(), "");
        EXPECT_EQ(entry.source->getNumberOfFields(), 0u);
    }
}

// A name or description set before the declaration stays; the fields come all the same.
TEST(UvoDmacTraceSources, DeclarationKeepsAGivenNameAndDescription) {
    uvo_dmacTraceSources sources;
    // One source gets only a name and the other only a description, which shows that each is kept
    // on its own and the one not given is still filled in.
    sources.rst_n.setName("RESET");
    sources.boot_address.setDescription("boot");
    loom::ComponentTrace registry;
    sources.registerSources(registry);
    EXPECT_STREQ(sources.rst_n.getName(), "RESET");
    EXPECT_STREQ(sources.rst_n.getDescription(), "Interface trace for Signal RST_N %{STATUS:(SET|CLEAR)}");
    EXPECT_STREQ(sources.boot_address.getName(), "BootAddress");
    EXPECT_STREQ(sources.boot_address.getDescription(), "boot");
    EXPECT_EQ(sources.boot_address.getNumberOfFields(), 4u);
}

// Two controllers in one process each declare their own set once.
TEST(UvoDmacTraceSources, EachSetDeclaresItsFieldsOnce) {
    uvo_dmacTraceSources first;
    uvo_dmacTraceSources second;
    loom::ComponentTrace firstRegistry;
    loom::ComponentTrace secondRegistry;
    first.registerSources(firstRegistry);
    second.registerSources(secondRegistry);
    EXPECT_EQ(first.registerWrite.getNumberOfFields(), 7u);
    EXPECT_EQ(second.registerWrite.getNumberOfFields(), 7u);
    // The lookup goes by published name, which here is no valid identifier, and finds the source
    // of the second set: the registries of two controllers do not mix.
    EXPECT_EQ(secondRegistry.getTraceSourceByName("2D"), &second.twod);
}

}  // namespace
