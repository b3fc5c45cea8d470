#include "formgate/store/submission.h"

#include <array>

#include "platform/ascii.h"

namespace {

constexpr std::array<std::string_view, 5> kStateNames = {"pending", "sent", "spooled", "failed", "spam"};

}  // namespace

std::string_view StateName(DeliveryState state) { return kStateNames[static_cast<std::size_t>(state)]; }

std::optional<DeliveryState> ParseState(std::string_view name) {
    for (std::size_t i = 0; i < kStateNames.size(); ++i) {
        if (platform::EqualsIgnoreCase(name, kStateNames[i])) return static_cast<DeliveryState>(i);
    }
    return std::nullopt;
}

const StoredField* FindField(const Submission& submission, std::string_view name) {
    for (const StoredField& field : submission.fields) {
        if (platform::EqualsIgnoreCase(field.name, name)) return &field;
    }
    return nullptr;
}
