// Products are worked out on the atoms' images, which are integers, so closure never depends on a tolerance.
#include "symmetry/subgroups.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <tuple>

namespace qlsym {
namespace {

// Grows a group out of a list of approximate operations, and refines a group's matrices until they
// multiply exactly. Both jobs first build a ProductTable, which reduces an operation to the images
// of two anchor atoms and its properness, so that a product becomes a lookup. closure then tells
// whether a set of numbers generates a group, gather copies its operations out, and
// averageMatrices uses the numbers to pair matrices. A number is a place in the list from which
// the table was built, and number 0 must be the identity.
constexpr int absent = -1;

class ProductTable {
public:
    ProductTable(std::span<const Operation> operations, Anchors anchors) : size_(operations.size()) {
        using Key = std::tuple<int, int, bool>;
        std::vector<Key> keys;
        std::map<Key, int> numbers;
        for (const auto& [matrix, image] : operations) {
            keys.emplace_back(image[anchors.first], image[anchors.second], isProper(matrix));
            // emplace keeps the number already there, so if two operations share a key, products
            // name the earlier one.
            numbers.emplace(keys.back(), static_cast<int>(keys.size()) - 1);
        }
        products_.reserve(size_ * size_);
        for (const auto& [matrix, image] : operations) {
            const bool leftProper = isProper(matrix);
            for (const auto& [first, second, rightProper] : keys) {
                // g after h takes an anchor to g's image of h's image, so no matrices are
                // multiplied. Two factors of the same handedness give a proper product, two of
                // different handedness an improper one.
                const auto found = numbers.find({image[first], image[second], leftProper == rightProper});
                products_.push_back(found == numbers.end() ? absent : found->second);
            }
        }
    }

    std::size_t size() const { return size_; }
    /// The number of g after h, or `absent`.
    int operator()(std::size_t g, std::size_t h) const { return products_[g * size_ + h]; }

private:
    std::size_t size_;
    std::vector<int> products_;
};

/// All products of the generators, ascending; nothing if one of them is not in the table.
std::optional<std::vector<int>> closure(const ProductTable& product, std::span<const int> generators) {
    std::vector<int> members = {0};
    std::vector<bool> seen(product.size());
    seen[0] = true;
    // members grows while it is read, hence the index. Left multiplication by the generators is
    // enough, because in a finite group inverses are powers. If 1 is a threefold rotation and 2
    // its square, {0} grows to {0, 1, 2}, and 1 after 2 gives the 0 already seen.
    for (std::size_t next = 0; next < members.size(); ++next) {
        for (const int generator : generators) {
            const int member = product(generator, members[next]);
            if (member == absent) return std::nullopt;
            if (!seen[member]) members.push_back(member);
            seen[member] = true;
        }
    }
    std::ranges::sort(members);
    return members;
}

Group gather(std::span<const Operation> operations, std::span<const int> members) {
    Group group;
    group.reserve(members.size());
    // Proper operations come first, and the identity stays at the front. Places in the result can
    // therefore differ from the numbers in members, and a product table of the old list does not
    // fit the new group.
    for (const bool proper : {true, false}) {
        for (const int member : members) {
            if (isProper(operations[member].matrix) == proper) group.push_back(operations[member]);
        }
    }
    return group;
}

double squaredNorm(const Mat3& m) { return squaredLength(m.x) + squaredLength(m.y) + squaredLength(m.z); }

/// Replaces M(g) by the mean of M(gh) M(h)ᵀ over h, made orthogonal again by a Newton-Schulz step. This squares the
/// error of an approximate representation (D. Kazhdan, Israel J. Math. 43, 315 (1982)). Returns the squared error
/// that it found.
double averageMatrices(Group& group, const ProductTable& product) {
    std::vector<Mat3> sums(group.size());
    for (std::size_t h = 0; h < group.size(); ++h) {
        const Mat3 inverse = transposed(group[h].matrix);
        // In an exact representation each term equals M(g). The lookup must not yield absent,
        // which exactGroup ensures beforehand, and all sums are finished before any matrix is
        // overwritten.
        for (std::size_t g = 0; g < group.size(); ++g) sums[g] += group[product(g, h)].matrix * inverse;
    }
    double error = 0;
    for (std::size_t g = 0; g < group.size(); ++g) {
        const Mat3 mean = (1.0 / static_cast<double>(group.size())) * sums[g];
        const Mat3 skew = identity - transposed(mean) * mean;
        error += squaredNorm(skew) + squaredNorm(mean - group[g].matrix);
        // For a matrix that is 1.01 times a rotation, skew is -0.0201 times the identity, and the
        // step brings the factor to about 0.99985.
        group[g].matrix = mean + 0.5 * mean * skew;
    }
    return error;
}

std::vector<int> firstNumbers(std::size_t count) {
    std::vector<int> numbers(count);
    std::iota(numbers.begin(), numbers.end(), 0);
    return numbers;
}

}  // namespace

Group maximalSubgroup(std::span<const Operation> operations, Anchors anchors, const GroupFilter& filter) {
    const ProductTable product(operations, anchors);
    Group best = {operations.front()};
    std::set<std::vector<int>> tried = {{0}};
    // Fails if the products leave the list, if the same set of members was tried before, or if the
    // filter refuses. Only success replaces best. A candidate already in the group adds no
    // members, so it fails as a repeat.
    const auto growsTo = [&](std::span<const int> generators) {
        const auto members = closure(product, generators);
        if (!members || !tried.insert(*members).second) return false;
        auto larger = filter(gather(operations, *members));
        if (larger) best = std::move(*larger);
        return larger.has_value();
    };

    const std::vector<int> all = firstNumbers(operations.size());
    if (!growsTo(all)) {
        std::vector<int> generators;
        for (const int candidate : all) {
            generators.push_back(candidate);
            if (!growsTo(generators)) generators.pop_back();
        }
    }
    return best;
}

std::optional<Group> exactGroup(Group group, Anchors anchors) {
    constexpr int maxRounds = 10;
    constexpr double converged = 1e-20;  // the round that finds so little leaves only rounding
    const ProductTable product(group, anchors);
    if (!closure(product, firstNumbers(group.size()))) return std::nullopt;
    for (int round = 0; round < maxRounds; ++round) {
        if (averageMatrices(group, product) < converged) {
            // If two operations had the same matrix, the quotient of the two would be a second
            // identity matrix. Exactly one identity thus means that the matrices tell all
            // operations apart.
            const bool distinct = std::ranges::count_if(group, isIdentity, &Operation::matrix) == 1;
            return distinct ? std::optional(std::move(group)) : std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace qlsym
