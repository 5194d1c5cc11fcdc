// Entry point of velkora-web (the loopback web transport comes with its own change).
int main() { return 0; }
