// malloc
