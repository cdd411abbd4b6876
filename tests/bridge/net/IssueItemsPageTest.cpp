// Comments, attachments and history through the page object against the stand-in cloud: what
// each function answers and exactly what the service receives.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "Handlers/IssueItems.hpp"
#include "PageCloudTest.hpp"

namespace vessik::bridgetest {
namespace {

using cloud::Misbehaviour;

// Issue 1001 of the project SetUp chooses; the expected targets are built on it.
const std::string Issue1001 = "/v3/hubs/hub-north/projects/101/Issues/1001";

// Collects each item's Id in order; an answer that is not an array gives an empty vector, so a
// size check on it reads zero.
std::vector<int> Ids(const rapidjson::Value& items) {
    std::vector<int> ids;
    if (!items.IsArray()) return ids;
    for (const auto& item : items.GetArray()) ids.push_back(item["Id"].GetInt());
    return ids;
}

// Runs each page function against the cloud fixture and checks both its answer and the exact
// requests logged.
class IssueItemsPageTest : public PageCloudTest {
protected:
    void SetUp() override {
        PageCloudTest::SetUp();
        // With hub-north project 101 active, issue paths resolve to Issue1001; the requests the
        // choice made are cleared.
        ASSERT_EQ(Choose("hub-north", 101), "true");
        cloud->ClearRequests();
    }

    // Writes under Root(), creating any folders the name holds, in binary mode, so bytes such as a
    // zero, CR LF and 0xff reach the file unchanged.
    std::filesystem::path WriteFile(const std::string& name, const std::string& bytes) {
        const auto path = Root() / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The path goes into the JSON unescaped, so a path holding backslashes or quotes must be
    // escaped first, as the Windows-separator test does.
    std::string Attach(const std::filesystem::path& path, const char* type = "text/plain") {
        const std::string request = R"({"IssueId":1001,"Filename":")" + path.string() +
                                    R"(","Mimetype":")" + type + R"("})";
        return AnswerText("createAttachment", Text(request.c_str()));
    }
};

TEST_F(IssueItemsPageTest, ReadsAskForTheActiveProjectsIssueAndAnswerTheServiceArrays) {
    struct Read {
        const char* function;
        GS::Ref<JS::Base> argument;
        std::string target;
        std::vector<int> ids;  // of the answer's items; history items have none
        std::size_t count;
    };
    // Each read is expected as one GET; unknown issue 9999 and the non-integer argument, read as
    // issue 0, both answer empty arrays.
    const Read reads[] = {
        {"getIssueComments", Number(1001), Issue1001 + "/Comments", {5001, 5002}, 2},
        {"getIssueAttachments", Number(1001), Issue1001 + "/Attachments", {7001}, 1},
        {"getHistory", Number(1001), Issue1001 + "/History", {}, 2},
        // The page's own hub and project are not used.
        {"getViewpointComments",
         Text(R"({"HubId":"hub-south","ProjectId":201,"IssueId":1001,"ViewpointId":3001})"),
         Issue1001 + "/Viewpoints/3001/Comments",
         {6001},
         1},
        {"getIssueComments",
         Number(9999),
         "/v3/hubs/hub-north/projects/101/Issues/9999/Comments",
         {},
         0},
        // Not an integer: issue 0.
        {"getIssueComments",
         Text("1001"),
         "/v3/hubs/hub-north/projects/101/Issues/0/Comments",
         {},
         0},
    };
    for (const Read& read : reads) {
        SCOPED_TRACE(read.target);
        cloud->ClearRequests();
        const rapidjson::Document answer = Json(read.function, read.argument);
        ASSERT_TRUE(answer.IsArray());
        // Issue 1001 has two comments and two history items; history items carry no Id, so only
        // their count is checked.
        EXPECT_EQ(answer.Size(), read.count);
        if (!read.ids.empty()) {
            EXPECT_EQ(Ids(answer), read.ids);
        }
        // Exactly one request per read: the GET of the target.
        EXPECT_EQ(SentTargets(), std::vector<std::string>{"GET " + read.target});
    }
}

TEST_F(IssueItemsPageTest, CommentsArePostedWithTheirMentionsAndAnswerTheNewComment) {
    struct Post {
        const char* function;
        const char* request;
        std::string target;
        std::string body;
    };
    // The first post's HubId and ProjectId are ignored, and a post without mentions sends only the
    // Comment member.
    const Post posts[] = {
        {"createIssueComment", R"({"HubId":"x","ProjectId":7,"IssueId":1001,"Comment":"Lower it"})",
         Issue1001 + "/Comments", R"({"Comment":"Lower it"})"},
        {"createViewpointComment",
         R"({"IssueId":1001,"ViewpointId":3001,"Comment":"Seen","MentionedUsers":[2,3],"MentionedTeams":[1]})",
         Issue1001 + "/Viewpoints/3001/Comments",
         R"({"Comment":"Seen","MentionedUsers":[2,3],"MentionedTeams":[1]})"},
        // Every character of the text, a zero among them, reaches the service and comes back.
        {"createIssueComment", R"({"IssueId":1001,"Comment":"a\u0000b"})", Issue1001 + "/Comments",
         R"({"Comment":"a\u0000b"})"},
    };
    for (const Post& post : posts) {
        SCOPED_TRACE(post.request);
        cloud->ClearRequests();
        const rapidjson::Document answer = Json(post.function, Text(post.request));
        ASSERT_TRUE(answer.IsObject());
        EXPECT_TRUE(answer["Id"].IsInt());
        // The request is parsed so both comments are compared at their full length; a C-string
        // compare would stop at the zero.
        rapidjson::Document request;
        request.Parse(post.request);
        const auto text = [](const rapidjson::Value& comment) {
            return std::string(comment.GetString(), comment.GetStringLength());
        };
        EXPECT_EQ(text(answer["Comment"]), text(request["Comment"]));
        const auto sent = Sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method, "POST");
        EXPECT_EQ(sent[0].path, post.target);
        EXPECT_EQ(std::string(sent[0].body), post.body);
    }
    // Two comments were there before, and two of the three posts went to the issue (the other to
    // viewpoint 3001): 2 + 2 = 4.
    EXPECT_EQ(Ids(Json("getIssueComments", Number(1001))).size(), 4u);
}

TEST_F(IssueItemsPageTest, ACommentLargerThanTheUsualAnswerIsAnsweredAsCreatedOnce) {
    // The service's answer echoes the comment, each two-byte character escaped as \uXXXX (six
    // bytes): read with room for it, a comment the service made is answered as made, and the page
    // has no reason to send it again.
    std::string comment;
    // 4,500,000 copies of a two-byte character give 9,000,000 bytes; escaped at six bytes each,
    // the echo in the answer is 27,000,000 bytes.
    for (int i = 0; i < 4'500'000; ++i) comment += "\xc3\xa9";  // é
    const std::string request = R"({"IssueId":1001,"Comment":")" + comment + R"("})";
    const rapidjson::Document answer = Json("createIssueComment", Text(request.c_str()));
    ASSERT_TRUE(answer.IsObject());
    EXPECT_TRUE(answer["Id"].IsInt());
    ASSERT_TRUE(answer["Comment"].IsString());
    // The answer's comment has as many bytes as the one sent, 9,000,000.
    EXPECT_EQ(answer["Comment"].GetStringLength(), comment.size());
    const auto sent = Sent();
    // One POST only: the comment was not sent a second time.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].path, Issue1001 + "/Comments");
}

TEST_F(IssueItemsPageTest, ACommentTheServiceRefusesAnswersTheEmptyText) {
    cloud->Misbehave({"POST", Issue1001 + "/Comments"}, Misbehaviour::WithStatus(500, "{}"));
    EXPECT_EQ(AnswerText("createIssueComment", Text(R"({"IssueId":1001,"Comment":"x"})")), "");
    // Without a text the body carries the empty one (and, as without mentions, no arrays), which
    // this service refuses.
    EXPECT_EQ(AnswerText("createIssueComment", Text(R"({"IssueId":1001})")), "");
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    // The second request's body carries the empty comment and no mention arrays.
    EXPECT_EQ(std::string(sent[1].body), R"({"Comment":""})");
    EXPECT_EQ(AnswerText("createViewpointComment", Text(R"({"IssueId":1001,"Comment":"x"})")), "");
    EXPECT_EQ(Sent().size(), 2u);  // no viewpoint: nothing sent
}

TEST_F(IssueItemsPageTest, AnAttachmentUploadsExactlyTheFilesBytesUnderItsOwnName) {
    // Sixteen bytes with a zero, CR LF and 0xff, which only a byte-exact upload keeps.
    const std::string bytes("duct\0plan\r\n\xff end", 16);
    // The name holds a folder and spaces; only "plan v2.txt" is to reach the service.
    const auto path = WriteFile("site notes/plan v2.txt", bytes);
    const rapidjson::Document answer = [&] {
        rapidjson::Document d;
        d.Parse(Attach(path, "application/x-notes").c_str());
        return d;
    }();
    ASSERT_TRUE(answer.IsObject());
    EXPECT_STREQ(answer["Name"].GetString(), "plan v2.txt");

    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].path, Issue1001 + "/Attachments");
    ASSERT_TRUE(sent[0].multipartOk);
    ASSERT_EQ(sent[0].parts.size(), 1u);
    // The part is named after the file alone, without its folder.
    EXPECT_EQ(sent[0].parts[0].name, "plan v2.txt");
    EXPECT_EQ(sent[0].parts[0].contentType, "application/x-notes");
    EXPECT_EQ(std::string(sent[0].parts[0].body), bytes);
    // Attachment 7001 was there before; with the new one there are two.
    EXPECT_EQ(Ids(Json("getIssueAttachments", Number(1001))).size(), 2u);
}

TEST_F(IssueItemsPageTest, AnAttachmentWrittenWithWindowsSeparatorsIsNamedWithoutItsFolders) {
    // On Linux the backslashes are part of one file's name, which is the path as Windows gives it.
    const std::string windowsPath = "C:\\Users\\J\xc3\xbcrgen\\Documents\\x.pdf";
    const auto path = WriteFile(windowsPath, "pdf");
    std::string escaped;
    // Each backslash is doubled so the JSON text gives the page the path unchanged.
    for (const char c : path.string())
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    const std::string request =
        R"({"IssueId":1001,"Filename":")" + escaped + R"(","Mimetype":"application/pdf"})";
    EXPECT_NE(AnswerText("createAttachment", Text(request.c_str())), "");
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].parts.size(), 1u);
    // The name is what follows the last backslash.
    EXPECT_EQ(sent[0].parts[0].name, "x.pdf");
}

TEST_F(IssueItemsPageTest, AnAttachmentOfAnythingButAnExistingRegularFileSendsNothing) {
    // Each file below stands for one refusal: empty, a folder, a pipe, one byte over the size
    // limit, missing, links to a folder or a pipe, and a relative name.
    const auto empty = WriteFile("empty.txt", "");
    const auto folder = Root() / "a folder";
    std::filesystem::create_directories(folder);
    const auto pipe = Root() / "pipe";
    // A named pipe exists but is not a regular file.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const auto large = Root() / "large.bin";
    {
        // Sparse: one byte over the limit costs no disk.
        const int fd = open(large.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(
            ftruncate(fd, static_cast<off_t>(
                              mirlec::services::WebIncommingInteractions::AttachmentSizeLimit + 1)),
            0);
        close(fd);
    }
    const auto missing = Root() / "new folder" / "deeper" / "file.txt";
    const auto folderLink = Root() / "folder-link";
    // Links are followed: a link to a folder or a pipe is refused as not a regular file.
    std::filesystem::create_directory_symlink(folder, folderLink);
    const auto pipeLink = Root() / "pipe-link";
    std::filesystem::create_symlink(pipe, pipeLink);
    const std::string notRegular = "it cannot be read (access denied, or it is not a regular file)";
    const std::string tooLarge =
        "it has " +
        std::to_string(mirlec::services::WebIncommingInteractions::AttachmentSizeLimit + 1) +
        " bytes, more than the " +
        std::to_string(mirlec::services::WebIncommingInteractions::AttachmentSizeLimit) +
        " an attachment may have";
    const struct {
        std::filesystem::path path;
        std::string cause;
    } refused[] = {
        {empty, "it is empty"},
        {folder, notRegular},
        {pipe, notRegular},
        {large, tooLarge},
        {missing, "it does not exist"},
        {folderLink, notRegular},
        {pipeLink, notRegular},
        {"relative.txt", "it does not exist"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path);
        // Debug lines are cleared so each refusal's message is checked alone.
        vhost::ClearRecorded("debug");
        EXPECT_EQ(Attach(c.path), "");
        // The user who picked the file learns which one was not sent and why.
        EXPECT_EQ(Debug(),
                  std::vector<std::string>{"createAttachment: the file \"" + c.path.string() +
                                           "\" is not sent: " + c.cause + "\n"});
    }
    // No refused file sent anything.
    EXPECT_TRUE(Sent().empty());
    // No folder of the path was made.
    EXPECT_FALSE(std::filesystem::exists(Root() / "new folder"));
    EXPECT_TRUE(Reports().empty());
}

TEST_F(IssueItemsPageTest, DeletionsAnswerWhetherTheServiceTookThem) {
    struct Deletion {
        const char* function;
        const char* request;
        std::string target;
        const char* answer;
    };
    // Deleting 5001 a second time answers false, and unknown attachment 7999 answers false; the
    // viewpoint comment's HubId is ignored.
    const Deletion deletions[] = {
        {"deleteIssueComment", R"({"IssueId":1001,"CommentId":5001})", Issue1001 + "/Comments/5001",
         "true"},
        {"deleteIssueComment", R"({"IssueId":1001,"CommentId":5001})", Issue1001 + "/Comments/5001",
         "false"},
        {"deleteViewpointComment",
         R"({"HubId":"hub-south","IssueId":1001,"ViewpointId":3001,"CommentId":6001})",
         Issue1001 + "/Viewpoints/3001/Comments/6001", "true"},
        {"deleteIssueAttachment", R"({"IssueId":1001,"AttachmentId":7001})",
         Issue1001 + "/Attachments/7001", "true"},
        {"deleteIssueAttachment", R"({"IssueId":1001,"AttachmentId":7999})",
         Issue1001 + "/Attachments/7999", "false"},
    };
    for (const Deletion& deletion : deletions) {
        SCOPED_TRACE(deletion.request);
        cloud->ClearRequests();
        EXPECT_EQ(Call(deletion.function, Text(deletion.request)), deletion.answer);
        EXPECT_EQ(SentTargets(), std::vector<std::string>{"DELETE " + deletion.target});
    }
    // Of comments 5001 and 5002 only 5002 is left; the one attachment was deleted.
    EXPECT_EQ(Ids(Json("getIssueComments", Number(1001))), std::vector<int>{5002});
    EXPECT_TRUE(Ids(Json("getIssueAttachments", Number(1001))).empty());
}

TEST_F(IssueItemsPageTest, WithoutAnActiveProjectNothingIsSent) {
    // With no active project, reads answer "[]", creations answer the empty text and the deletion
    // false.
    State()->ActiveProject.reset();
    const auto file = WriteFile("plan.txt", "plan");
    EXPECT_EQ(AnswerText("getIssueComments", Number(1001)), "[]");
    EXPECT_EQ(AnswerText("getHistory", Number(1001)), "[]");
    EXPECT_EQ(AnswerText("getViewpointComments", Text(R"({"IssueId":1001,"ViewpointId":3001})")),
              "[]");
    EXPECT_EQ(AnswerText("createIssueComment", Text(R"({"IssueId":1001,"Comment":"x"})")), "");
    EXPECT_EQ(Attach(file), "");
    EXPECT_EQ(Call("deleteIssueAttachment", Text(R"({"IssueId":1001,"AttachmentId":7001})")),
              "false");
    // Not one request reaches the service without a project.
    EXPECT_TRUE(Sent().empty());
}

}  // namespace
}  // namespace vessik::bridgetest
