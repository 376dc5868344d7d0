// A program that only links one library whole (cmake/LayerCheck.cmake).
int main() { return 0; }
