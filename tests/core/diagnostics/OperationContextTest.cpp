/*
 * Tests how operation ids are made, tied to a parent and passed on. createOperationContext takes a
 * new id from the crypto source and the parent's operation id from the given context, and leaves
 * out either one if it is not identifier text. operationIdsForWorker filters both ids again and
 * drops the transaction id. One test draws real UUIDs through OpenSSL, another uses a fake that
 * hands out prepared texts in order.
 */
#include "diagnostics/OperationContext.h"

#include "platform/Crypto.h"

#include <gtest/gtest.h>

using namespace qv::diagnostics;

namespace {

// Hands out the UUIDs it is given, then fails.
class FakeCrypto final : public qv::platform::Crypto
{
public:
    std::vector<qv::Result<std::string>> uuids;

    qv::Result<qv::platform::Bytes> randomBytes(std::size_t) override
    {
        return qv::Error::of(qv::ErrorCode::UNEXPECTED_FAILURE);
    }
    qv::Result<std::string> randomUuid() override
    {
        if (uuids.empty())
            return qv::Error::of(qv::ErrorCode::UNEXPECTED_FAILURE);
        auto next = uuids.front();
        uuids.erase(uuids.begin());
        return next;
    }
    qv::platform::Sha256Digest sha256(std::string_view) override { return {}; }
    qv::Result<qv::platform::Bytes>
    pbkdf2Sha256(std::string_view, const qv::platform::Bytes&, std::uint32_t, std::size_t) override
    {
        return qv::Error::of(qv::ErrorCode::UNEXPECTED_FAILURE);
    }
    bool available() override { return false; }
};

} // namespace

TEST(OperationContext, a_new_operation_gets_a_random_uuid_and_its_parent)
{
    qv::platform::OpenSslCrypto crypto;
    const OperationContext parent = createOperationContext(crypto);
    ASSERT_TRUE(parent.operationId);
    // The text form of a UUID has 32 hex digits and four hyphens.
    EXPECT_EQ(parent.operationId->size(), 36u);
    EXPECT_FALSE(parent.parentOperationId);

    const OperationContext child = createOperationContext(crypto, &parent);
    ASSERT_TRUE(child.operationId);
    EXPECT_NE(child.operationId, parent.operationId);
    EXPECT_EQ(child.parentOperationId, parent.operationId);
    EXPECT_FALSE(child.transactionId);
}

TEST(OperationContext, ids_that_are_not_identifier_text_are_left_out)
{
    FakeCrypto crypto;
    crypto.uuids = {std::string("not a uuid"), std::string("op-2")};
    const OperationContext badParent{"parent id", {}, {}};

    const OperationContext first = createOperationContext(crypto, &badParent);
    // The source succeeded, but its text contains blanks, so the id stays empty. The parent's id
    // fails by the same rule.
    EXPECT_FALSE(first.operationId);
    EXPECT_FALSE(first.parentOperationId);

    // The rejected text was still used up, so this call gets the second entry.
    const OperationContext second = createOperationContext(crypto);
    EXPECT_EQ(second.operationId, "op-2");

    // The random source failing leaves the operation without an id, never without a result.
    EXPECT_FALSE(createOperationContext(crypto).operationId);
}

TEST(OperationContext, only_valid_operation_and_parent_ids_travel_to_the_worker)
{
    // The transaction id is dropped although it is valid.
    EXPECT_EQ(operationIdsForWorker({"op-1", "op-0", "tx-1"}),
              (OperationContext{"op-1", "op-0", std::nullopt}));
    // A blank spoils the first id and a 129th character the second. Each is left out by itself,
    // which leaves a context equal to an empty one.
    EXPECT_EQ(operationIdsForWorker({"op 1", std::string(129, 'p'), std::nullopt}),
              OperationContext{});
}
