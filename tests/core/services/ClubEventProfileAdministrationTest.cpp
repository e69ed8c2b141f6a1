/*
 * Creates, updates, lists and resolves club event templates through the administration service,
 * then compares its answers with the stored rows and the log. Drafts made here are valid as they
 * stand, so a test changes only the field it is about. Writes are made as an admin, while an
 * operator may list templates and resolve the default. Log entries add up over a test, so the log
 * is cleared wherever an entry, or its absence, must belong to the next call.
 */
#include "AdministrationFixture.h"
#include "diagnostics/LogLevel.h"
#include "foundation/SafeInteger.h"

#include <functional>

using namespace qv;
using services::DefaultProfileOutcome;
using test::failsWith;

namespace {

class ClubEventProfileAdministration : public test::AdministrationTest
{
protected:
    // Each test starts with two active courts, because a template needs at least one court that
    // exists and is active before it can be saved.
    ClubEventProfileAdministration()
    {
        court1 = addCourt("Court 1");
        court2 = addCourt("Court 2");
    }

    domain::ClubEventProfile
    draft(const std::string& id, const std::string& name, bool isDefault = false)
    {
        // The service's own draft has no courts and would be refused, so the helper adds both.
        // Calling it again with the same id and another name or default mark gives the input for
        // an update.
        auto profile = services::newClubEventProfileDraft(id, "org-1", isDefault);
        profile.name = name;
        profile.defaultCourtIds = {court1, court2};
        return profile;
    }

    domain::ClubEventProfile stored(const std::string& id)
    {
        auto found = env.persistence.clubEventProfiles.findById(id);
        EXPECT_TRUE(found.ok() && found->has_value());
        // A function that returns a value cannot use ASSERT, so a missing template is reported
        // above and an empty one returned. The caller's comparisons then fail without reading an
        // absent value.
        return found.ok() && found->has_value() ? **found : domain::ClubEventProfile{};
    }

    std::string court1;
    std::string court2;
};

TEST_F(ClubEventProfileAdministration, creates_and_updates_templates_with_their_timing_and_courts)
{
    auto profile = draft("tpl-1", "  Tuesday Club Night ");
    // None of these values match the draft's, so a field that was not saved would show. They keep
    // the required order: lock lead 45 is less than preparation lead 90, which is less than
    // playing time 900.
    profile.timing = {.playingDurationSeconds = 900,
                      .changeoverDurationSeconds = 60,
                      .nextRoundPreparationLeadSeconds = 90,
                      .upcomingRoundLockLeadSeconds = 45,
                      .autoStartNextRound = false};
    // The reverse of the order in which the courts were made, so the check below fails if the
    // store sorts them by creation instead of keeping the order given.
    profile.defaultCourtIds = {court2, court1};
    profile.defaultFeeMinor = 750;

    auto created = templates.create("admin", profile);
    QV_ASSERT_OK(created);
    EXPECT_EQ(created->name, "Tuesday Club Night");
    // Compares the stored row with the returned one as a whole, so the trimmed name and every
    // compared field must have reached the store.
    EXPECT_EQ(stored("tpl-1"), *created);
    EXPECT_EQ(stored("tpl-1").defaultCourtIds, (std::vector<std::string>{court2, court1}));
    auto logged = env.logger.find("profile.created");
    ASSERT_TRUE(logged && logged->record);
    EXPECT_EQ(logged->level, diagnostics::LogLevel::INFO);
    EXPECT_EQ(test::keptContext(*logged)["profileId"], "tpl-1");
    EXPECT_EQ(test::keptContext(*logged)["isDefault"], false);
    // This template is not marked as default, so saving it must not report a change of default.
    EXPECT_FALSE(env.logger.find("profile.default_changed"));

    profile.active = false;
    // An update replaces the list of courts: court2 must be gone afterwards, not merely left
    // unmentioned.
    profile.defaultCourtIds = {court1};
    auto updated = templates.update("admin", profile);
    QV_ASSERT_OK(updated);
    EXPECT_FALSE(stored("tpl-1").active);
    EXPECT_EQ(stored("tpl-1").defaultCourtIds, (std::vector<std::string>{court1}));
    EXPECT_TRUE(env.logger.find("profile.updated"));
}

// Checks each refusal by its code and message, and through rows with two faults also the order of
// the checks. The row "create twice" blanks the name as well but must hear that the template
// exists, so existence is decided before the fields are validated. "update unknown" does the same
// for a template that is not there.
TEST_F(ClubEventProfileAdministration, template_writes_are_refused_in_order)
{
    seedOtherOrganisation();
    QV_ASSERT_OK(templates.create("admin", draft("tpl-1", "Tuesday")));
    const std::string idle = addCourt("Court 3");
    // The court has to be created first and then switched off, which gives a court that exists but
    // may not be a default.
    QV_ASSERT_OK(courts.setCourtActive("admin", idle, false));
    // A template of the other organisation under an id our admin may try to update.
    QV_ASSERT_OK(env.persistence.transactionManager.run([&](const persistence::Transaction& tx) {
        // Saved through the repository, because the service would refuse our admin a template for
        // org-2.
        auto theirs = draft("tpl-theirs", "Hilltop");
        theirs.organisationId = "org-2";
        return env.persistence.clubEventProfiles.save(theirs, tx);
    }));

    using Edit = std::function<void(domain::ClubEventProfile&)>;
    // For rows whose fault lies in the actor or the id, where the draft itself stays valid.
    const auto none = [](domain::ClubEventProfile&) {};
    const struct
    {
        const char* label;
        const char* actor;
        // Chooses the call: create when true, update when false.
        bool create;
        std::string id;
        // Turns the valid draft into the row's faulty one just before the call.
        Edit edit;
        ErrorCode code;
        std::string message;
    } rows[] = {
        {"unknown actor",
         "nobody",
         true,
         "tpl-2",
         none,
         ErrorCode::AUTHENTICATION_REQUIRED,
         "An authenticated User is required."},
        {"operator",
         "operator",
         true,
         "tpl-2",
         none,
         ErrorCode::UNAUTHORIZED,
         "The User is not authorized to perform this operation."},
        {"other organisation's actor",
         "outsider",
         true,
         "tpl-2",
         none,
         ErrorCode::UNAUTHORIZED,
         "The User cannot manage this Organisation's profiles."},
        {"other organisation named",
         "admin",
         true,
         "tpl-2",
         [](auto& p) { p.organisationId = "org-2"; },
         ErrorCode::UNAUTHORIZED,
         "The User cannot manage this Organisation's profiles."},
        {"create twice",
         "admin",
         true,
         "tpl-1",
         [](auto& p) { p.name = ""; },
         ErrorCode::INVALID_RUNTIME_STATE,
         "Club Event Profile already exists."},
        {"update unknown",
         "admin",
         false,
         "tpl-2",
         [](auto& p) { p.name = ""; },
         ErrorCode::NOT_FOUND,
         "Club Event Profile was not found."},
        {"update another organisation's",
         "admin",
         false,
         "tpl-theirs",
         none,
         ErrorCode::NOT_FOUND,
         "Club Event Profile was not found."},
        {"blank id",
         "admin",
         true,
         " ",
         none,
         ErrorCode::INVALID_RUNTIME_STATE,
         "club event profile id must not be blank"},
        {"blank name",
         "admin",
         true,
         "tpl-2",
         [](auto& p) { p.name = " "; },
         ErrorCode::INVALID_RUNTIME_STATE,
         "club event profile name must not be blank"},
        {"lock lead equals preparation lead",
         "admin",
         true,
         "tpl-2",
         [](auto& p) { p.timing.upcomingRoundLockLeadSeconds = 120; },
         ErrorCode::INVALID_RUNTIME_STATE,
         "lock lead must be less than preparation lead"},
        {"preparation lead equals playing time",
         "admin",
         true,
         "tpl-2",
         [](auto& p) {
             // Equal values are refused, so 720 against 720 is the nearest failing case. The lock
             // lead stays at the draft's 30, below the preparation lead, so no other timing rule
             // is broken.
             p.timing.playingDurationSeconds = 720;
             p.timing.nextRoundPreparationLeadSeconds = 720;
         },
         ErrorCode::INVALID_RUNTIME_STATE,
         "preparation lead must be less than playing duration"},
        {"unsafe playing time",
         "admin",
         true,
         "tpl-2",
         [](auto& p) { p.timing.playingDurationSeconds = kMaxSafeInteger + 1; },
         ErrorCode::INVALID_RUNTIME_STATE,
         "playing duration must be a positive integer"},
        {"unsafe changeover",
         "admin",
         true,
         "tpl-2",
         [](auto& p) { p.timing.changeoverDurationSeconds = kMaxSafeInteger + 1; },
         ErrorCode::INVALID_RUNTIME_STATE,
         "changeover duration must be a non-negative integer"},
        {"no courts",
         "admin",
         true,
         "tpl-2",
         [](auto& p) { p.defaultCourtIds.clear(); },
         ErrorCode::INVALID_RUNTIME_STATE,
         "club event profile requires at least one default Court"},
        {"court twice",
         "admin",
         true,
         "tpl-2",
         [&](auto& p) {
             // The court itself exists and is active, so only the repetition can cause the
             // refusal.
             p.defaultCourtIds = {court1, court1};
         },
         ErrorCode::INVALID_RUNTIME_STATE,
         "club event profile default Courts must be unique"},
        {"unsafe fee",
         "admin",
         true,
         "tpl-2",
         [](auto& p) { p.defaultFeeMinor = kMaxSafeInteger + 1; },
         ErrorCode::INVALID_RUNTIME_STATE,
         "club event profile default fee must use non-negative integer minor units"},
        {"negative fee",
         "admin",
         true,
         "tpl-2",
         [](auto& p) { p.defaultFeeMinor = -1; },
         ErrorCode::INVALID_RUNTIME_STATE,
         "club event profile default fee must use non-negative integer minor units"},
        {"inactive default",
         "admin",
         false,
         "tpl-1",
         [](auto& p) {
             // Either change alone would be allowed; it is the pair that is refused. The row
             // updates tpl-1, so the rule is shown to hold for updates as well as for new
             // templates.
             p.active = false;
             p.isDefault = true;
         },
         ErrorCode::INVALID_RUNTIME_STATE,
         "inactive club event profile cannot be the default"},
        {"missing court",
         "admin",
         true,
         "tpl-2",
         [](auto& p) { p.defaultCourtIds = {"court-gone"}; },
         ErrorCode::INVALID_RUNTIME_STATE,
         "Default Court court-gone is missing or inactive."},
        {"inactive court",
         "admin",
         true,
         "tpl-2",
         [&](auto& p) { p.defaultCourtIds.push_back(idle); },
         ErrorCode::INVALID_RUNTIME_STATE,
         "Default Court " + idle + " is missing or inactive."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        auto profile = draft(row.id, "Template");
        row.edit(profile);
        // Without this, an entry left by the previous row could satisfy the search below.
        env.logger.clear();
        auto result = row.create ? templates.create(row.actor, profile)
                                 : templates.update(row.actor, profile);
        EXPECT_TRUE(failsWith(result, row.code, row.message));
        auto logged = env.logger.find("profile.write_failed");
        ASSERT_TRUE(logged && logged->record);
        // A refusal is a warning. Failures of the store are logged as errors, as the storage test
        // further down checks.
        EXPECT_EQ(logged->level, diagnostics::LogLevel::WARN);
        EXPECT_EQ(test::keptContext(*logged)["reasonCode"], errorCodeName(row.code));
    }
    // The loop's drafts are named "Template", so the old name shows that no refused write to tpl-1
    // got through. Likewise tpl-2 was tried many times and must never have been stored.
    EXPECT_EQ(stored("tpl-1").name, "Tuesday");
    EXPECT_FALSE(env.persistence.clubEventProfiles.findById("tpl-2").value().has_value());
}

TEST_F(ClubEventProfileAdministration, one_default_per_organisation)
{
    // The first default counts as a change too, since there was none before it.
    QV_ASSERT_OK(templates.create("admin", draft("tpl-a", "Tuesday", true)));
    EXPECT_TRUE(env.logger.find("profile.default_changed"));

    env.logger.clear();
    QV_ASSERT_OK(templates.create("admin", draft("tpl-b", "Thursday", true)));
    // Saving a second default takes the mark from the first within the same call; the test does
    // not update tpl-a itself.
    EXPECT_FALSE(stored("tpl-a").isDefault);
    EXPECT_TRUE(stored("tpl-b").isDefault);
    auto changed = env.logger.find("profile.default_changed");
    ASSERT_TRUE(changed && changed->record);
    EXPECT_EQ(test::keptContext(*changed)["profileId"], "tpl-b");

    // Saving the default again changes no default; taking the mark away does.
    env.logger.clear();
    QV_ASSERT_OK(templates.update("admin", draft("tpl-b", "Thursday night", true)));
    EXPECT_FALSE(env.logger.find("profile.default_changed"));
    QV_ASSERT_OK(templates.update("admin", draft("tpl-b", "Thursday night", false)));
    EXPECT_TRUE(env.logger.find("profile.default_changed"));
    // Unmarking tpl-b leaves the organisation with no default at all. The mark does not go back to
    // its earlier holder.
    EXPECT_FALSE(stored("tpl-a").isDefault);
}

// Walks through the outcomes as templates are added: none, then a single active one, then two
// without a mark, then two with one marked. The steps build on each other, so their order matters.
TEST_F(ClubEventProfileAdministration, resolves_the_default_template)
{
    const auto resolve = [&] {
        auto resolution = templates.resolveDefault("operator");
        EXPECT_TRUE(resolution.ok()) << resolution.error();
        return resolution.ok() ? *resolution : services::DefaultProfileResolution{};
    };
    EXPECT_EQ(resolve().outcome, DefaultProfileOutcome::NONE);

    // An inactive template is stored but is no candidate, so the outcome is still NONE.
    auto inactive = draft("tpl-old", "Archive");
    inactive.active = false;
    QV_ASSERT_OK(templates.create("admin", inactive));
    EXPECT_EQ(resolve().outcome, DefaultProfileOutcome::NONE);

    QV_ASSERT_OK(templates.create("admin", draft("tpl-b", "Thursday")));
    auto single = resolve();
    // A lone active template is chosen although it is not marked as default.
    EXPECT_EQ(single.outcome, DefaultProfileOutcome::SELECTED);
    EXPECT_EQ(single.profile->id, "tpl-b");

    QV_ASSERT_OK(templates.create("admin", draft("tpl-a", "Tuesday")));
    env.logger.clear();
    // Two active templates and no mark leave nothing to choose by. The archived one is not
    // counted, hence an activeCount of 2 with three templates stored.
    EXPECT_EQ(resolve().outcome, DefaultProfileOutcome::AMBIGUOUS);
    auto ambiguous = env.logger.find("profile.default_resolved");
    ASSERT_TRUE(ambiguous && ambiguous->record);
    EXPECT_EQ(ambiguous->level, diagnostics::LogLevel::WARN);
    EXPECT_EQ(test::keptContext(*ambiguous)["outcome"], "AMBIGUOUS");
    EXPECT_EQ(test::keptContext(*ambiguous)["activeCount"], 2);
    EXPECT_EQ(test::keptContext(*ambiguous)["defaultCount"], 0);

    QV_ASSERT_OK(templates.update("admin", draft("tpl-a", "Tuesday", true)));
    env.logger.clear();
    // One mark among the active templates settles it, and the entry drops from a warning to INFO.
    auto marked = resolve();
    EXPECT_EQ(marked.outcome, DefaultProfileOutcome::SELECTED);
    EXPECT_EQ(marked.profile->id, "tpl-a");
    auto selected = env.logger.find("profile.default_resolved");
    ASSERT_TRUE(selected && selected->record);
    EXPECT_EQ(selected->level, diagnostics::LogLevel::INFO);
    EXPECT_EQ(test::keptContext(*selected)["profileId"], "tpl-a");
}

TEST_F(ClubEventProfileAdministration, storage_faults_are_logged_as_errors)
{
    // The trigger aborts the insert itself, so the draft passes every check and fails only in the
    // store.
    env.sql("CREATE TRIGGER refuse_profiles BEFORE INSERT ON club_event_profiles "
            "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    auto refused = templates.create("admin", draft("tpl-1", "Tuesday"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, ErrorCode::PERSISTENCE_ERROR);
    auto written = env.logger.find("profile.write_failed");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->level, diagnostics::LogLevel::ERROR);
    EXPECT_EQ(test::keptContext(*written)["reasonCode"], "PERSISTENCE_ERROR");

    // Only the table of courts is dropped. Reading templates needs it as well, so resolving the
    // default fails.
    env.sql("DROP TABLE club_event_profile_courts;");
    auto unreadable = templates.resolveDefault("admin");
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error().code, ErrorCode::PERSISTENCE_ERROR);
    auto loaded = env.logger.find("profile.default_load_failed");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->level, diagnostics::LogLevel::ERROR);
    // A failed load logs this fixed reason, whereas a failed write logs the name of its error
    // code.
    EXPECT_EQ(test::keptContext(*loaded)["reasonCode"], "LOAD_FAILED");
}

TEST(DefaultProfileResolution, two_defaults_are_ambiguous)
{
    // Built by hand and passed straight to the resolving function, because the service keeps a
    // single default per organisation and could not produce this pair. The span's first element
    // alone is then one marked template, which is selected.
    domain::ClubEventProfile a;
    a.id = "a";
    a.isDefault = true;
    domain::ClubEventProfile b = a;
    b.id = "b";
    const std::vector<domain::ClubEventProfile> both{a, b};
    EXPECT_EQ(services::resolveDefaultProfile(both).outcome, DefaultProfileOutcome::AMBIGUOUS);
    EXPECT_EQ(services::resolveDefaultProfile(std::span(both).first(1)).profile->id, "a");
}

TEST_F(ClubEventProfileAdministration, lists_by_name_for_active_users_who_run_events)
{
    // Two templates share a name, which is allowed, and all are created in the reverse of the
    // expected order. The result can therefore only come from sorting by name and then by id:
    // "Advanced" first, then tpl-1 before tpl-2.
    QV_ASSERT_OK(templates.create("admin", draft("tpl-2", "Beginners")));
    QV_ASSERT_OK(templates.create("admin", draft("tpl-1", "Beginners")));
    QV_ASSERT_OK(templates.create("admin", draft("tpl-0", "Advanced")));
    auto listed = templates.list("operator");
    QV_ASSERT_OK(listed);
    std::vector<std::string> ids;
    for (const auto& profile : *listed)
        ids.push_back(profile.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"tpl-0", "tpl-1", "tpl-2"}));

    // Both refusals carry the same message, so only the code tells an unknown user from an
    // inactive one.
    const char* message = "An active User is required to read Club Event Profiles.";
    EXPECT_TRUE(failsWith(templates.list("nobody"), ErrorCode::AUTHENTICATION_REQUIRED, message));
    EXPECT_TRUE(failsWith(templates.list("retired"), ErrorCode::USER_INACTIVE, message));
    EXPECT_TRUE(failsWith(templates.resolveDefault("retired"), ErrorCode::USER_INACTIVE, message));
}

TEST(ClubEventProfileDraft, starts_from_the_editor_defaults)
{
    // These timings already satisfy the rules for saving, as 30 is less than 120 and 120 less than
    // 720. The courts start empty, so a draft cannot be saved until one has been chosen.
    const auto first = services::newClubEventProfileDraft("id", "org-1", true);
    EXPECT_EQ(first.timing.playingDurationSeconds, 720);
    EXPECT_EQ(first.timing.changeoverDurationSeconds, 120);
    EXPECT_EQ(first.timing.nextRoundPreparationLeadSeconds, 120);
    EXPECT_EQ(first.timing.upcomingRoundLockLeadSeconds, 30);
    EXPECT_TRUE(first.timing.autoStartNextRound);
    EXPECT_TRUE(first.defaultCourtIds.empty());
    EXPECT_EQ(first.defaultFeeMinor, 0);
    EXPECT_TRUE(first.active);
    EXPECT_TRUE(first.isDefault);
    EXPECT_FALSE(services::newClubEventProfileDraft("id", "org-1", false).isDefault);
}

} // namespace
