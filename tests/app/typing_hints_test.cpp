// The hints that the stand-in host gives.
#include "app/typing_hints.h"

#include <gtest/gtest.h>

#include "common/fixtures.h"

namespace qlmin::test {
namespace {

TEST(TypingHints, FollowTheBondOrders) {
    // Only the first hints of each molecule are listed. In water the oxygen comes first and gives
    // -4, and the hydrogen after it, with one neighbour, gives -1.
    const std::pair<const char*, std::vector<int32_t>> leadingHints[] = {{"acetamide", {-4, -3, 28, -1}},
                                                                         {"acetonitrile", {-4, -2, -1}},
                                                                         {"allene", {-3, -2, -3}},
                                                                         {"ammonia", {-4, -1}},
                                                                         {"water", {-4, -1}},
                                                                         {"pyridine", {-3, -3, -3, -3, -3, -3}}};
    for (const auto& [name, expected] : leadingHints) {
        std::vector<int32_t> hints = app::typingHints(molecule(name));
        // Cuts off the hints that are not listed. Were there too few, this would pad with 0, which
        // no expected list contains.
        hints.resize(expected.size());
        EXPECT_EQ(hints, expected) << name;
    }
}

TEST(TypingHints, NameTheIonsThatBondsCannotTellApart) {
    // No bonds here, so only element and charge can decide: iron gives -1088 at charge 3 but -1 at
    // charge 2.
    const Structure ions{"", {{26, {}, 3}, {26, {}, 2}, {29, {}, 1}, {29, {}, 2}, {0}}};
    EXPECT_EQ(app::typingHints(ions), (std::vector{-1088, -1, -1097, -1, -7}));
}

TEST(TypingHints, KeepASquarePlanarMetalSquare) {
    Structure complex{"",
                      {{78}, {17, {2.3, 0, 0}}, {17, {0, 2.3, 0}}, {17, {-2.3, 0, 0}}, {17, {0, -2.3, 0}}},
                      {{0, 1}, {0, 2}, {0, 3}, {0, 4}}};
    EXPECT_EQ(app::typingHints(complex)[0], -6);
    // The ligand stays about 2.3 Å from the metal (1.3² + 1.9² = 5.3) and only leaves the plane,
    // so the change of hint comes from the angles alone.
    complex.atoms[4].position = {0, -1.3, 1.9};
    EXPECT_EQ(app::typingHints(complex)[0], -4);
}

}  // namespace
}  // namespace qlmin::test
