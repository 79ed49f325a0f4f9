// heap
