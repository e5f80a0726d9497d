#include "forcefield/mmff/element_data.h"

#include <array>

#include "support/elements.h"

namespace qlmin {
namespace {

struct ElementData {
    double radius, electronegativity;
};

constexpr std::array<ElementData, maxAtomicNumber + 1> elementData{{
    {0.0, 0.0},      {0.334, 2.2},  {0.849, 2.1},  {1.336, 0.97}, {1.074, 1.47},  // Du H He Li Be
    {0.81, 1.6},     {0.773, 2.0},  {0.733, 3.07}, {0.724, 3.5},  {0.7422, 4.1},  // B C N O F
    {0.92, 4.0},     {1.539, 1.01}, {1.421, 1.23}, {1.244, 1.47}, {1.154, 1.74},  // Ne Na Mg Al Si
    {1.09501, 2.06}, {1.03, 2.44},  {1.01, 2.83},  {1.032, 3.0},  {1.953, 0.91},  // P S Cl Ar K
    {1.761, 1.04},   {1.513, 1.2},  {1.412, 1.32}, {1.402, 1.45}, {1.345, 1.56},  // Ca Sc Ti V Cr
    {1.382, 1.6},    {1.27, 1.64},  {1.241, 1.7},  {1.164, 1.75}, {1.302, 1.75},  // Mn Fe Co Ni Cu
    {1.193, 1.66},   {1.26, 1.82},  {1.197, 1.51}, {1.211, 2.23}, {1.19, 2.51},   // Zn Ga Ge As Se
    {1.15, 2.74},    {1.147, 2.8},  {2.26, 0.89},  {2.052, 0.99}, {1.698, 1.11},  // Br Kr Rb Sr Y
    {1.567, 1.22},   {1.473, 1.23}, {1.467, 1.3},  {1.322, 1.35}, {1.478, 1.42},  // Zr Nb Mo Tc Ru
    {1.332, 1.54},   {1.338, 1.35}, {1.386, 1.42}, {1.403, 1.46}, {1.459, 1.49},  // Rh Pd Ag Cd In
    {1.398, 1.72},   {1.407, 1.72}, {1.386, 2.72}, {1.33, 2.21},  {1.267, 2.5},   // Sn Sb Te I Xe
    {2.57, 0.86},    {2.277, 0.97}, {1.943, 1.08}, {1.841, 1.08}, {1.823, 1.07},  // Cs Ba La Ce Pr
    {1.816, 1.07},   {1.801, 1.07}, {1.78, 1.07},  {1.771, 1.01}, {1.735, 1.11},  // Nd Pm Sm Eu Gd
    {1.732, 1.1},    {1.71, 1.1},   {1.696, 1.1},  {1.673, 1.11}, {1.66, 1.11},   // Tb Dy Ho Er Tm
    {1.637, 1.06},   {1.671, 1.14}, {1.611, 1.23}, {1.511, 1.33}, {1.526, 1.4},   // Yb Lu Hf Ta W
    {1.38, 1.46},    {1.372, 0.5},  {1.371, 1.55}, {1.364, 1.5},  {1.262, 1.44},  // Re Os Ir Pt Au
    {1.34, 1.44},    {1.518, 1.44}, {1.459, 1.55}, {1.512, 1.67}, {1.5, 1.67},    // Hg Tl Pb Bi Po
    {1.545, 2.0},    {1.42, 2.2},   {2.88, 0.84},  {2.512, 0.95}, {1.983, 1.0},   // At Rn Fr Ra Ac
    {1.721, 1.06},   {1.711, 1.05}, {1.684, 1.05}, {1.666, 1.05}, {1.657, 1.5},   // Th Pa U Np Pu
    {1.66, 1.0},     {1.801, 1.1},  {1.761, 1.08}, {1.75, 1.08},  {1.724, 1.08},  // Am Cm Bk Cf Es
    {1.712, 1.09},   {1.689, 1.09}, {1.679, 1.04}, {1.398, 1.12}, {1.0, 0.22},    // Fm Md No Lr Rf
    {1.0, 1.33},     {1.0, 1.44},   {1.0, 1.44},   {1.0, 1.5},    {1.0, 1.55},    // Db Sg Bh Hs Mt
}};

const ElementData& dataOf(int atomicNumber) {
    return elementData[atomicNumber >= 0 && atomicNumber <= maxAtomicNumber ? atomicNumber : Element::Dummy];
}

}  // namespace

double covalentRadius(int atomicNumber) { return dataOf(atomicNumber).radius; }

double electronegativity(int atomicNumber) { return dataOf(atomicNumber).electronegativity; }

std::optional<int> transitionSeries(int atomicNumber) {
    if (atomicNumber >= 21 && atomicNumber <= 30) return 1;
    if (atomicNumber >= 39 && atomicNumber <= 48) return 2;
    if (atomicNumber >= 57 && atomicNumber <= 80) return 3;
    if (atomicNumber >= 89) return 4;
    return std::nullopt;
}

}  // namespace qlmin
