// The floor under a render's start-up: a C++ program that only starts and
// exits, with the C++ runtime mapped as quorvox maps it (libstdc++, libm,
// libgcc_s). Nothing can start a render faster than this. Timed by
// bench/render-vs-others.sh.
int main()
{
  return 0;
}
