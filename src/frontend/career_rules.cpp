// The career's rules, free of the screens.

#include <algorithm>
#include <cstdlib>

#include "core/random.h"
#include "data/profile.h"
#include "data/tour_list.h"
#include "frontend/career.h"

namespace {

// Lists store blanks inside names as this byte so a name stays one token.
constexpr char kStoredBlank = static_cast<char>(0xE0);
// Indexed by place - 1: place 1 earns 8, place 4 earns 1.
constexpr int kPlaceValues[4] = {8, 4, 2, 1};

}  // namespace

bool HoldsName(const std::vector<Name64>& list, std::string_view name) {
    return std::any_of(list.begin(), list.end(), [&](const Name64& n) { return n == name; });
}

const std::vector<Name64>& TourUnlocks(const TourRecord& tour, int category) {
    return category == 1   ? tour.unlockedCars
           : category == 2 ? tour.unlockedTracks
                           : tour.unlockedTours;
}

std::vector<Name64>* ProfileUnlocks(Profile* profile, int category) {
    return category == 1   ? &profile->unlockedCars
           : category == 2 ? &profile->unlockedTracks
                           : &profile->unlockedTours;
}

const std::vector<Name64>& ProfileUnlocks(const Profile& profile, int category) {
    return category == 1   ? profile.unlockedCars
           : category == 2 ? profile.unlockedTracks
                           : profile.unlockedTours;
}

// taken[0] holds the player's car and taken[k] each opponent's pick. A redraw happens only while
// carCount > k: with 2 cars, opponent 1 must differ from the player, while opponent 2 takes any
// random car. A carCount of 0 or less gives -1 in every slot.
void DrawOpponentCars(int playerCar, int opponents, int carCount, int cars[3]) {
    int taken[4] = {playerCar, -1, -1, -1};
    for (int k = 1; k <= 3; ++k) {
        if (k > opponents || carCount <= 0) {
            cars[k - 1] = -1;
            continue;
        }
        int pick = RandomBelow(carCount);
        // Drawing again forever would hang a list with too few cars.
        if (carCount > k) {
            while (std::find(taken, taken + k, pick) != taken + k) pick = RandomBelow(carCount);
        }
        taken[k] = pick;
        cars[k - 1] = pick;
    }
}

std::string ShownName(std::string_view stored) {
    std::string name(stored);
    std::replace(name.begin(), name.end(), kStoredBlank, ' ');
    return name;
}

std::string SlotFile(int slot) {
    return "Slot" + std::to_string(slot);
}

// place and k are clamped first. next walks the place values, skipping the player's: with place 1
// and k 3, the player gets 8 and opponents 3, 2 and 1 get 4, 2 and 1.
void AwardTourPoints(int place, int k, int points[4]) {
    static const int kRanking[3][3] = {{1, 3, 2}, {2, 1, 3}, {3, 2, 1}};
    place = std::clamp(place, 1, 4);
    k = std::clamp(k, 1, 3);
    points[0] += kPlaceValues[place - 1];
    int next = 0;
    for (int opponent : kRanking[k - 1]) {
        if (next == place - 1) ++next;
        points[opponent] += kPlaceValues[next++];
    }
}

// Example: points {5, 8, 8, 1} give order {1, 2, 0, 3}; the tie between entries 1 and 2 keeps 1
// first here.
void SortStandings(const int points[4], int order[4]) {
    for (int i = 0; i < 4; ++i) order[i] = i;
    for (int i = 0; i < 3; ++i) {
        for (int j = i + 1; j < 4; ++j) {
            if (points[order[i]] < points[order[j]]) std::swap(order[i], order[j]);
        }
    }
}

// A tie with the leader still counts as won.
bool TournamentWon(const int points[4]) {
    return points[1] <= points[0] && points[2] <= points[0] && points[3] <= points[0];
}

// Values below the start (category under 1, negative index) are raised to it; the index applies
// only to the first category, later ones start at 0. A category above 3 returns false at once, and
// passing the found index plus one resumes past it.
bool FindNextUnlock(const TourRecord& tour, const Profile& profile, int* category, int* index) {
    for (int c = std::max(*category, 1), from = std::max(*index, 0); c <= 3; ++c, from = 0) {
        const std::vector<Name64>& list = TourUnlocks(tour, c);
        for (int i = from; i < static_cast<int>(list.size()); ++i) {
            if (!HoldsName(ProfileUnlocks(profile, c), list[static_cast<size_t>(i)].View())) {
                *category = c;
                *index = i;
                return true;
            }
        }
    }
    return false;
}
