// Entry point of the desktop app (the window shell comes with its own change).
int main() { return 0; }
