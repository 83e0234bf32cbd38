#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

// Checks the paths, parameters and members the Bitbucket client uses against
// Bitbucket's published Swagger description, when it is at hand.

namespace {

using Json = nlohmann::json;

class BitbucketSchema : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::filesystem::path file =
            std::filesystem::path(MIREVALE_PROVIDER_SCHEMAS) / "bitbucket_swagger.json";
        std::ifstream input(file);
        if (input)
            swagger = Json::parse(input);
    }

    void SetUp() override {
        if (swagger.is_null())
            GTEST_SKIP() << "no bitbucket_swagger.json in " << MIREVALE_PROVIDER_SCHEMAS;
    }

    static const Json& queryParameter(const Json& operation, const std::string& name) {
        for (const auto& parameter : operation.at("parameters"))
            if (parameter.at("in") == "query" && parameter.at("name") == name)
                return parameter;
        static const Json none;
        return none;
    }

    // The members of a definition, through "allOf".
    static Json properties(const std::string& definition) {
        const Json& schema = swagger.at("definitions").at(definition);
        Json out = Json::object();
        const Json parts = schema.contains("allOf") ? schema.at("allOf") : Json::array({schema});
        for (const auto& part : parts)
            if (part.contains("properties"))
                out.update(part.at("properties"));
        return out;
    }

    static std::string narrative(const std::string& anchor) {
        for (const auto& document : swagger.at("x-atlassian-narrative").at("documents"))
            if (document.at("anchor") == anchor)
                return document.at("body");
        return {};
    }

    static inline Json swagger;
};

TEST_F(BitbucketSchema, ServesVersionTwoWithBasicAuthorization) {
    EXPECT_EQ(swagger.at("basePath"), "/2.0");
    EXPECT_EQ(swagger.at("securityDefinitions").at("basic").at("type"), "basic");
}

TEST_F(BitbucketSchema, TheCurrentUserWithItsUUID) {
    ASSERT_TRUE(swagger.at("paths").contains("/user"));
    EXPECT_EQ(
        swagger.at("paths").at("/user").at("get").at("responses").at("200").at("schema").at("$ref"),
        "#/definitions/account");
    EXPECT_EQ(properties("account").at("uuid").at("type"), "string");
}

// This description is of 2024: it still has the listings across workspaces
// and not yet the user's workspace listing nor the workspace's pull requests
// of a user, which came with their removal.
TEST_F(BitbucketSchema, RepositoriesOfAWorkspaceOfWhichTheUserIsAMember) {
    const Json& path = swagger.at("paths").at("/repositories/{workspace}");
    ASSERT_EQ(path.at("parameters").size(), 1u);
    EXPECT_EQ(path.at("parameters")[0].at("in"), "path");
    EXPECT_NE(path.at("parameters")[0].at("description").get<std::string>().find("slug"),
              std::string::npos);
    const Json& get = path.at("get");
    const Json& role = queryParameter(get, "role");
    ASSERT_FALSE(role.is_null());
    EXPECT_NE(std::find(role.at("enum").begin(), role.at("enum").end(), "member"),
              role.at("enum").end());
    EXPECT_EQ(get.at("responses").at("200").at("schema").at("$ref"),
              "#/definitions/paginated_repositories");

    const Json page = properties("paginated_repositories");
    EXPECT_TRUE(page.contains("values"));
    EXPECT_EQ(page.at("next").at("type"), "string");
    const Json repository = properties("repository");
    EXPECT_EQ(repository.at("uuid").at("type"), "string");
    EXPECT_EQ(repository.at("full_name").at("type"), "string");
    EXPECT_TRUE(repository.at("links").at("properties").contains("html"));
}

TEST_F(BitbucketSchema, OpenPullRequestsOfAUser) {
    // The user's pull requests across workspaces, the one listing of a user's
    // pull requests described here, name the user as the workspaces' do.
    const Json& path = swagger.at("paths").at("/pullrequests/{selected_user}");
    ASSERT_EQ(path.at("parameters").size(), 1u);
    const std::string selectedUser = path.at("parameters")[0].at("description");
    EXPECT_NE(selectedUser.find("UUID"), std::string::npos);
    EXPECT_NE(selectedUser.find("curly-braces"), std::string::npos);
    const Json& get = path.at("get");
    const Json& state = queryParameter(get, "state");
    ASSERT_FALSE(state.is_null());
    // The description writes the states in capitals; the client sends "open".
    EXPECT_NE(std::find(state.at("enum").begin(), state.at("enum").end(), "OPEN"),
              state.at("enum").end());
    EXPECT_EQ(get.at("responses").at("200").at("schema").at("$ref"),
              "#/definitions/paginated_pullrequests");

    const Json page = properties("paginated_pullrequests");
    EXPECT_TRUE(page.contains("values"));
    EXPECT_EQ(page.at("next").at("type"), "string");
    const Json pullRequest = properties("pullrequest");
    EXPECT_EQ(pullRequest.at("id").at("type"), "integer");
    EXPECT_EQ(pullRequest.at("title").at("type"), "string");
    EXPECT_TRUE(pullRequest.at("links").at("properties").contains("html"));
    EXPECT_EQ(pullRequest.at("destination").at("$ref"), "#/definitions/pullrequest_endpoint");
    EXPECT_EQ(properties("pullrequest_endpoint").at("repository").at("$ref"),
              "#/definitions/repository");
}

TEST_F(BitbucketSchema, AWorkspaceIsNamedByItsSlug) {
    EXPECT_EQ(properties("workspace").at("slug").at("type"), "string");
}

TEST_F(BitbucketSchema, PageLengthAndPartialAnswersApplyToEveryListing) {
    EXPECT_NE(narrative("pagination").find("pagelen"), std::string::npos);
    EXPECT_NE(narrative("partial-response").find("fields="), std::string::npos);
    EXPECT_NE(properties("paginated_repositories")
                  .at("pagelen")
                  .at("description")
                  .get<std::string>()
                  .find("100"),
              std::string::npos);
}

} // namespace
