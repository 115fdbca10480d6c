// Velmora Maths module: integer and colour arithmetic shared by the programs.
#pragma once

#ifdef vm_maths_EXPORTS
#define VM_MATHS_API extern "C" __declspec(dllexport)
#else
#define VM_MATHS_API extern "C" __declspec(dllimport)
#endif

VM_MATHS_API int vm_gcd(int a, int b);
VM_MATHS_API int vm_clamp(int value, int low, int high);
// a + (b - a) * num / den, rounded towards a; den must not be 0.
VM_MATHS_API int vm_lerp(int a, int b, int num, int den);
// Mixes two 0x00BBGGRR colours channel by channel: num/den of the way from c1 to c2.
VM_MATHS_API unsigned vm_mix_colour(unsigned c1, unsigned c2, int num, int den);
