// The tag on every marker sphere: its exact text, and reading it back from exactly the bytes
// stored.

#include <gtest/gtest.h>

#include <string>

#include "Spheres/ViewpointTag.hpp"

namespace vessik::viewpointstest {
namespace {

using mirlec::services::SphereTracking::ReadTagBytes;
using mirlec::services::SphereTracking::TagText;
using mirlec::services::SphereTracking::ViewpointTag;

const GS::Guid kSphere("6F9619FF-8B86-D011-B42D-00C04FC964FF");

ViewpointTag Tag(Int32 issue, Int32 viewpoint, const GS::Guid& sphere) {
    ViewpointTag tag;
    tag.issue.Set(issue);
    tag.viewpoint.Set(viewpoint);
    tag.sphere.Set(sphere);
    return tag;
}

ViewpointTag Read(const std::string& bytes) {
    return ReadTagBytes(bytes.data(), bytes.size());
}

TEST(ViewpointTag, IsCompactJsonWithIssueViewpointAndSphereInThatOrder) {
    const std::string guid = kSphere.ToUniString().ToUtf8();
    EXPECT_EQ(TagText(Tag(12, -34, kSphere)).ToUtf8(),
              "{\"issue\":12,\"viewpoint\":-34,\"sphere\":\"" + guid + "\"}");
    ViewpointTag partial;
    partial.viewpoint.Set(7);
    EXPECT_EQ(TagText(partial).ToUtf8(), "{\"viewpoint\":7}");
}

TEST(ViewpointTag, ReadsBackWhatWasWritten) {
    const ViewpointTag tag = Read(TagText(Tag(12, 34, kSphere)).ToUtf8());
    EXPECT_EQ(tag.issue.Get(), 12);
    EXPECT_EQ(tag.viewpoint.Get(), 34);
    EXPECT_EQ(tag.sphere.Get(), kSphere);
}

TEST(ViewpointTag, ReadsExactlyTheBytesStored) {
    // The stored bytes end at the closing brace; whatever follows in memory is not the tag's.
    const std::string text = TagText(Tag(1, 2, kSphere)).ToUtf8();
    const std::string memory = text + "garbage";
    const ViewpointTag tag = ReadTagBytes(memory.data(), text.size());
    EXPECT_EQ(tag.viewpoint.Get(), 2);
    EXPECT_EQ(tag.sphere.Get(), kSphere);

    // Cut short, or with a zero byte inside, the bytes are no tag.
    const ViewpointTag cut = ReadTagBytes(text.data(), text.size() - 1);
    EXPECT_FALSE(cut.issue.HasValue());
    EXPECT_FALSE(cut.viewpoint.HasValue());
    const ViewpointTag zero = Read(std::string("{\"viewpoint\":5}\0{}", 18));
    EXPECT_FALSE(zero.viewpoint.HasValue());
}

TEST(ViewpointTag, MembersOfAnotherKindOrTextThatIsNotJsonAreLeftUnset) {
    const struct {
        const char* what;
        std::string bytes;
        bool issue, viewpoint, sphere;
    } cases[] = {
        {"not JSON", "sphere please", false, false, false},
        {"empty", "", false, false, false},
        {"an array", "[1,2]", false, false, false},
        {"viewpoint as a string", "{\"issue\":1,\"viewpoint\":\"2\"}", true, false, false},
        {"sphere as a number", "{\"viewpoint\":2,\"sphere\":5}", false, true, false},
        {"keys in other letter case", "{\"Issue\":1,\"VIEWPOINT\":2}", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ViewpointTag tag = Read(c.bytes);
        EXPECT_EQ(tag.issue.HasValue(), c.issue);
        EXPECT_EQ(tag.viewpoint.HasValue(), c.viewpoint);
        EXPECT_EQ(tag.sphere.HasValue(), c.sphere);
    }
    // A sphere text that is no GUID gives the null GUID, as the host's reading does.
    EXPECT_TRUE(Read("{\"sphere\":\"not a guid\"}").sphere.Get().IsNull());
}

}  // namespace
}  // namespace vessik::viewpointstest
