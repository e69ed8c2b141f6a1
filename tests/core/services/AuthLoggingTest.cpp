/*
 * Runs first-time setup, a good login, a refused login and a PIN change against one logger, then
 * searches what was logged for the secrets involved. The search walks the JSON of each entry's
 * context and record, so a secret nested at any depth is found. The three PINs differ, which lets
 * a failure show which step leaked.
 */
#include "AuthFixture.h"
#include "services/auth/FirstRunSetup.h"
#include "services/auth/SignInController.h"
#include "services/auth/UserManagement.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// Every text anywhere in a JSON value: keys and string values.
void collectTexts(const Json& value, std::vector<std::string>& texts)
{
    // Numbers, booleans and nulls add nothing to the list, so a PIN logged as a number would not
    // be seen here.
    if (value.is_string()) {
        texts.push_back(value.get<std::string>());
    } else if (value.is_object()) {
        for (const auto& item : value.items()) {
            texts.push_back(item.key());
            collectTexts(item.value(), texts);
        }
    } else if (value.is_array()) {
        for (const auto& item : value)
            collectTexts(item, texts);
    }
}

} // namespace

TEST(AuthLogging, no_pin_hash_or_salt_reaches_the_log)
{
    test::ServiceTestEnvironment env;
    test::CountingCrypto crypto{env.crypto};
    services::PinHasher hasher{crypto, test::kTestIterations};
    services::FirstRunSetup setup(env.environment, hasher);
    services::SetupInput input;
    input.name = "Riverside Badminton";
    input.admin.firstName = "Aroha";
    input.admin.lastName = "Ngata";
    input.admin.pin = "7093";
    auto organisation = setup.setup(input);
    ASSERT_TRUE(organisation.ok()) << organisation.error();

    services::Authentication authentication(env.environment, hasher);
    platform::InMemoryKeyValueStore sessionStore;
    services::SignInController signIn(
        env.environment, authentication, organisation->id, sessionStore, nullptr);
    auto admin = signIn.firstActiveAdmin();
    ASSERT_TRUE(admin.ok() && admin->has_value());
    QV_ASSERT_OK(signIn.login((*admin)->id, "7093"));
    // One digit off the right PIN: the refused attempt must not log what was typed either.
    EXPECT_FALSE(signIn.login((*admin)->id, "7094").ok());
    services::UserManagement users(env.environment, hasher);
    QV_ASSERT_OK(users.setPin((*admin)->id, (*admin)->id, "3141"));

    // Read after the PIN change, so the hash and salt are those in force at the end.
    const auto verifier = **env.persistence.pinCredentials.findByUserId((*admin)->id);
    const auto entries = env.logger.entries();
    ASSERT_FALSE(entries.empty());
    for (const auto& entry : entries) {
        std::vector<std::string> texts;
        collectTexts(entry.context, texts);
        if (entry.record)
            collectTexts(entry.record->toJson(), texts);
        for (const auto& text : texts) {
            SCOPED_TRACE(entry.event + ": " + text);
            // PINs are compared with the whole text, since four digits could turn up by chance
            // inside an id. The hash and salt are searched for as substrings.
            for (const std::string pin : {"7093", "7094", "3141"})
                EXPECT_NE(text, pin);
            EXPECT_EQ(text.find(verifier.hash), std::string::npos);
            EXPECT_EQ(text.find(verifier.salt), std::string::npos);
            EXPECT_EQ(text.find("pin_"), std::string::npos);
        }
    }
}
