// A component hears of the components that join or leave its owner.
#include "platform/vcl/classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TListener : public TComponent {
public:
    TListener(TComponent *owner, std::vector<std::string> &log) : TComponent(owner), m_log(log) {}
    void Notification(TComponent *AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        if (AComponent != this)
            m_log.push_back((Operation == opInsert ? "insert " : "remove ") + AComponent->GetName().ToUtf8());
    }

private:
    std::vector<std::string> &m_log;
};

} // namespace

TEST(ComponentNotification, SiblingsAndTheirChildrenHearOfInsertAndRemove)
{
    std::vector<std::string> log;
    {
        TComponent owner(nullptr);
        auto *listener = new TListener(&owner, log);
        auto *grandChild = new TListener(listener, log);
        (void)grandChild;
        log.clear();
        auto *other = new TComponent(&owner);
        other->SetName(u"other");
        // Named after insertion: the insert note carries no name yet.
        ASSERT_EQ(log.size(), 2u);
        log.clear();
        delete other;
        EXPECT_EQ(log, (std::vector<std::string>{"remove other", "remove other"}));
        log.clear();

        auto *moved = new TComponent(nullptr);
        moved->SetName(u"moved");
        moved->ChangeOwner(&owner);
        EXPECT_EQ(log, (std::vector<std::string>{"insert moved", "insert moved"}));
        log.clear();
    }
    // The owner's own destruction frees its components without notes.
    EXPECT_TRUE(log.empty());
}
